#pragma once
// RuntimeFixture: the common base of the test fixtures. Per test it brings up a fresh memory
// pool (with its work stack) and, as the fixture chooses, the environment store, value tables,
// system variables, gfx, the window system on a display without a screen and a temporary
// folder, with a clear error record; afterwards it takes them down again and, as chosen, checks
// that the test left no work-stack entry, no gfx object and no pool block.
// A fixture chooses by setting the protected flags in its constructor; SetUp/TearDown overrides
// that add their own steps call the base first (SetUp) or last (TearDown). Steps that belong
// between the stores coming up and the test's starting marks being taken go in BringUp; steps
// that belong after the work-stack check and before the window system and the stores go down
// go in TakeDown.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/gfx.h"
#include "platform/ui/ui.h"
#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/string_value.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/start/layer_install.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/environment_store.h"
#include "tests/support/temp_folder.h"

class RuntimeFixture : public ::testing::Test {
 protected:
  // --- What SetUp brings up and TearDown takes down.
  bool with_pool_ = true;           // pool_init ... pool_shutdown(true); the error record cleared
  bool with_env_ = true;            // env_init ... env_free
  bool with_value_tables_ = false;  // value_tables_init ... value_tables_free_all
  bool with_variables_ = false;     // system_variables_init ... arrays_free_all (needs the two above)
  bool clear_hooks_ = false;        // hook_clear_all afterwards
  bool with_gfx_ = false;           // gfx_init(nullptr) ... gfx_shutdown (without the window system)
  // Nonzero: the window system on a display of this size, ui_display_ (ui_init ... ui_shutdown).
  int ui_width_ = 0;
  int ui_height_ = 0;
  DisplayKind ui_display_ = DisplayKind::headless;
  // The test starts the runtime itself: SetUp only configures the pool with this work-stack
  // size (KiB) and TearDown shuts down whatever was started. Nonzero replaces with_pool_.
  std::uint16_t started_stack_kib_ = 0;
  const char* folder_tag_ = nullptr;  // set: a fresh temporary folder "<tag>-XXXXXX"
  bool enter_folder_ = false;         // the folder is the current folder during the test
  // --- What TearDown checks.
  bool check_stack_ = false;  // the work stack is back at mark_
  bool check_pool_ = false;   // no pool block is left but the work stack's own
  bool check_gfx_ = false;    // as many gfx objects live as when the test began (after TakeDown)

  void SetUp() override {
    if (folder_tag_) {
      temp_.emplace(folder_tag_);
      ASSERT_FALSE(temp_->path.empty()) << "no temporary folder could be made";
      folder_ = temp_->path;
      if (enter_folder_) temp_->enter();
    }
    // The layers' upward interfaces, as the start wiring installs them.
    ASSERT_EQ(runtime_install_layers(), 0);
    if (started_stack_kib_) {
      pool_configure(started_stack_kib_, 0xFFFF);
      return;
    }
    if (with_pool_) {
      ASSERT_EQ(pool_init(), 0);
      if (with_env_) {
        ASSERT_EQ(env_init(), 0);
      }
      if (with_value_tables_) {
        ASSERT_EQ(value_tables_init(), 0);
      }
      if (with_variables_) {
        ASSERT_EQ(system_variables_init(), 0);
      }
      record_error(2, 0, 0, 0);
    }
    if (with_gfx_) {
      ASSERT_TRUE(gfx_init(nullptr));
    }
    if (ui_width_) {
      UiConfig config{};
      config.display = ui_display_;
      config.width = ui_width_;
      config.height = ui_height_;
      ASSERT_TRUE(ui_init(config));
    }
    BringUp();
    if (HasFatalFailure()) return;
    gfx_objects_ = gfx_live_objects();
    if (with_pool_) mark_ = work_stack_mark();
  }
  // The fixture's own steps once the stores and the window system are up.
  virtual void BringUp() {}
  // The fixture's own steps after the work-stack check, while the window system and the stores are up.
  virtual void TakeDown() {}

  void TearDown() override {
    if (started_stack_kib_) {
      if (pool_is_initialised()) {
        runtime_shutdown();
        pool_shutdown(true);
      }
      record_error(2, 0, 0, 0);
    } else {
      if (with_pool_) {
        if (check_stack_) {
          EXPECT_EQ(work_stack_mark(), mark_) << "the work stack was left above the test's mark";
        }
        work_stack_release(mark_);
      }
      TakeDown();
      if (check_gfx_) {
        EXPECT_EQ(gfx_live_objects(), gfx_objects_) << "fonts, brushes or pictures were left behind";
      }
      if (ui_width_) ui_shutdown();
      if (with_gfx_) gfx_shutdown();
    }
    if (!started_stack_kib_ && with_pool_) {
      record_error(2, 0, 0, 0);
      if (clear_hooks_) hook_clear_all();
      if (with_variables_) arrays_free_all();
      if (with_value_tables_) value_tables_free_all();
      if (with_env_) env_free();
      if (check_pool_) {
        // With the work stack's own two blocks gone, nothing may be left; the answer is the
        // owner tag of the highest block left.
        work_stack_destroy();
        EXPECT_EQ(pool_shutdown(false), 0) << "a pool block was left behind";
      }
      pool_shutdown(true);
    }
    temp_.reset();
    folder_.clear();
  }

  // The bytes of a value, or "<error N>" for an error value.
  static std::string str(StringValue value) {
    if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
    return std::string(value.pointer, value.length);
  }
  // Dispatches every message waiting, without waiting (up to msg::quit).
  static void pump() {
    Message m;
    while (ui_peek_message(&m, 0, pm::remove)) {
      if (m.message == msg::quit) break;
      ui_translate_message(m);
      ui_dispatch_message(m);
    }
  }
  // The code and the origin of the last recorded error.
  static std::uint16_t error_code() { return static_cast<std::uint16_t>(last_error() & 0xFFFF); }
  static std::uint16_t error_origin() { return static_cast<std::uint16_t>(last_error() >> 16); }

  // --- The temporary folder (folder_tag_ set).
  TempFolder& folder() { return *temp_; }
  // OS path of a name below the folder.
  std::string os(const std::string& relative) const { return temp_->os(relative); }
  // The same in the runtime's form: drive prefix and backslashes.
  std::string win(const std::string& relative) const { return "C:" + win_folder() + "\\" + backslashes(relative); }
  // The folder itself in the runtime's form without a drive ("\" separators).
  std::string win_folder() const { return backslashes(folder_); }
  // Writes bytes to a file below the folder (making its folders); reads one back; tells whether one exists.
  void write(const std::string& relative, const std::string& bytes) const { temp_->write(relative, bytes); }
  std::string read(const std::string& relative) const { return temp_->read(relative); }
  bool exists(const std::string& relative) const { return temp_->exists(relative); }

  std::string folder_;  // OS path of the temporary folder ("" without one)
  StackMark mark_ = 0;  // work-stack top when the test began; TearDown releases to it
  std::int32_t gfx_objects_ = 0;  // live gfx objects when the test began

 private:
  static std::string backslashes(std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  std::optional<TempFolder> temp_;
};
