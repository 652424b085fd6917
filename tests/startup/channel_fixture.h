#pragma once
// Fixture for file-channel tests: a fresh pool, value tables, environment store and
// integer system variables per test, a clear error record, a private temporary
// folder, and checks that channels, work stack and pool are left clean.
#include <gtest/gtest.h>

#include <string>

#include "runtime/expr/variables.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/file_channel.h"
#include "tests/support/runtime_fixture.h"

class ChannelTest : public RuntimeFixture {
 protected:
  ChannelTest() {
    with_value_tables_ = true;
    folder_tag_ = "tallyra-chan";
    check_stack_ = true;
    check_pool_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    for (std::uint16_t n = 0; n < sysvar::integer_count; ++n) state_word_set(n, 0);
  }
  void TearDown() override {
    bool left_open = false;
    for (std::uint16_t c = 3; c < kFileChannelCount; ++c) {
      if (file_channel_is_open(c)) {
        left_open = true;
        file_close(c);
      }
    }
    EXPECT_FALSE(left_open) << "a channel was left open";
    RuntimeFixture::TearDown();
  }

  std::uint16_t open(const std::string& name, std::uint16_t mode) {
    name_ = win(name);
    return file_open(sv(name_), mode);
  }

  std::string name_;
};
