#pragma once
// Fixture for environment, path and command-line tests: a fresh pool and
// environment store per test, a clear error record, and a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(env_init(), 0);
    record_error(2, 0, 0, 0);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyra-env-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    mark_ = work_stack_mark();
  }
  void TearDown() override {
    work_stack_release(mark_);
    record_error(2, 0, 0, 0);
    env_free();
    // Only the work stack's two blocks may be left.
    EXPECT_EQ(pool_live_blocks(), 2) << "a pool block was left behind";
    pool_shutdown(true);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The bytes of a value, or "<error N>" for an error value.
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
  static std::uint16_t error_code() { return static_cast<std::uint16_t>(last_error() & 0xFFFF); }
  static std::uint16_t error_origin() { return static_cast<std::uint16_t>(last_error() >> 16); }
  // The temporary folder in the runtime's form ("\" separators).
  std::string win_folder() const {
    std::string path = folder_;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  void write_file(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(folder_ + "/" + relative, std::ios::binary);
    out << bytes;
  }
  std::string folder_;
  StackMark mark_ = 0;
};
