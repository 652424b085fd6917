#pragma once
// Sets up a till that the test starts in-process, in a fresh folder, on a data file of its own.
#include <gtest/gtest.h>

#include <string>

#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/start/runtime_start.h"
#include "tests/support/runtime_fixture.h"

// Starts the runtime as the till does, program being the till's path.
inline ResultCode start_till(const std::string& program) {
  const char* args[] = {program.c_str()};
  return runtime_start(nullptr, 1, sv(""), args, sv(kPosIdentifier), sv(kPosDescription), kPosStartOptions,
                       pos_application_event);
}

// The till's work-stack size, a fresh current folder holding the file's dictionary and the shop's
// name, and the till's hooks.
class TillDataTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    write("TPDICC.DAT", dictionary_);
    write("TPCLCFIX.DAT", std::string("NOM$='") + shop_ + "'\n");
    pos_install_hooks();
  }
  void TearDown() override {
    RuntimeFixture::TearDown();
    runtime_set_application_hooks(nullptr);
  }
  // tag names the folder; dictionary is TPDICC.DAT's text; shop the shop's name in TPCLCFIX.DAT.
  TillDataTest(const char* tag, const char* dictionary, const char* shop) : dictionary_(dictionary), shop_(shop) {
    started_stack_kib_ = kPosStackSize;
    folder_tag_ = tag;
    enter_folder_ = true;
  }

 private:
  const char* dictionary_;
  const char* shop_;
};
