#pragma once
// Fixture for message, error-report and log tests: a fresh pool, environment
// store and language state per test, and a temporary folder (the document folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/language_file.h"

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(env_init(), 0);
    language_file_reset();
    record_error(2, 0, 0, 0);
    char pattern[] = "/tmp/tallyra-msg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The language file is looked for in the document folder: an empty one unless a test writes a file.
    ASSERT_EQ(env_write(env::settings, env::docpath, sv(folder_)), 0);
  }
  void TearDown() override {
    language_file_reset();
    record_error(2, 0, 0, 0);
    env_free();
    pool_shutdown(true);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string folder_;
};
