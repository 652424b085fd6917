/*
 * Gives a test case a running runtime core and a folder of real files, then takes both down again.
 * SetUp starts the pool before the value tables and the environment store; TearDown frees those
 * first, so the pool's check for leftover blocks comes last. A test opens a channel by short name
 * through open, prepares or inspects its bytes with write and read, and turns runtime strings into
 * comparable text with str.
 */
#pragma once
// Fixture for file-channel tests: a fresh pool, value tables, environment store and
// integer system variables per test, a clear error record, a private temporary
// folder, and checks that channels, work stack and pool are left clean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/file_channel.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(value_tables_init(), 0);
    ASSERT_EQ(env_init(), 0);
    for (std::uint16_t n = 0; n < sysvar::integer_count; ++n) state_word_set(n, 0);
    record_error(2, 0, 0, 0);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyra-chan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    bool left_open = false;
    // The flag gathers the result of the whole loop, so several open channels give one failure,
    // reported after they are closed.
    for (std::uint16_t c = 3; c < kFileChannelCount; ++c) {
      if (file_channel_is_open(c)) {
        left_open = true;
        file_close(c);
      }
    }
    EXPECT_FALSE(left_open) << "a channel was left open";
    EXPECT_EQ(work_stack_mark(), 0) << "work stack left entries";
    work_stack_release(0);
    record_error(2, 0, 0, 0);
    env_free();
    value_tables_free_all();
    work_stack_destroy();
    EXPECT_EQ(pool_shutdown(false), 0) << "a pool block was left allocated";
    pool_shutdown(true);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static std::string str(StringValue value) {
    // With a null pointer, length carries the error code, so a failed call compares as text such
    // as <error 168>.
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
  // The code sits in the low 16 bits and the origin in the high 16: 0x000D0097 is code 151 from
  // origin 13.
  static std::uint16_t error_code() { return static_cast<std::uint16_t>(last_error() & 0xFFFF); }
  static std::uint16_t error_origin() { return static_cast<std::uint16_t>(last_error() >> 16); }

  // The runtime's form of a name in the folder: drive, backslashes.
  std::string win(const std::string& name) const {
    // Folder /tmp/x and name a.txt give C:\tmp\x\a.txt.
    std::string path = "C:" + folder_ + "\\" + name;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(folder_ + "/" + name, std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_ + "/" + name); }
  std::uint16_t open(const std::string& name, std::uint16_t mode) {
    // Held in a member so that the characters behind the view outlive this call; the next open
    // replaces them.
    name_ = win(name);
    return file_open(sv(name_), mode);
  }

  std::string folder_;
  std::string name_;
};
