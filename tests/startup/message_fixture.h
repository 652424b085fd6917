#pragma once
// Fixture for message, error-report and log tests: a fresh pool, environment store and
// language state per test, and a temporary folder (the document folder).
#include "runtime/startup/language_file.h"
#include "tests/support/runtime_fixture.h"

class MessageTest : public RuntimeFixture {
 protected:
  MessageTest() {
    folder_tag_ = "tallyra-msg";
    check_pool_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    language_file_reset();
    // The language file is looked for in the document folder: an empty one unless a test writes a file.
    ASSERT_EQ(env_write(env::settings, env::docpath, sv(folder_)), 0);
  }
  void TearDown() override {
    language_file_reset();
    RuntimeFixture::TearDown();
  }
};
