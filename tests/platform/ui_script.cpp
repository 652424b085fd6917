// The input script: each step of its text form, the key names, the lines that are refused (with their
// line number, nothing queued), and failures while it runs reported by step and line.
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_script.h"
#include "tests/platform/ui_fixture.h"

namespace {

// Loads scripts from text and runs them against a small form, checking the parser, the steps and
// the failure texts. Loading turns the lines into driver steps and queues them only if the whole
// text is valid; otherwise it returns false with an error naming the line. After a good load,
// run_script turns the message loop until the steps are used up or a failure posts a quit. Tests
// that type build the form first, because text goes to whichever control has the focus, and
// make_form gives it to the edit.
class UiScript : public UiTest {
 protected:
  // The driver is reset before the base teardown, as several tests end with a failure they
  // provoked.
  void TearDown() override {
    ui_driver_reset();
    UiTest::TearDown();
  }
  // A top-level window titled "Form" with an edit (id 10) and a button "Ok" (id 11).
  WindowHandle make_form() {
    WindowHandle w = ui_create_window(0, "STATIC", "Form", ws::overlapped | ws::caption | ws::sys_menu | ws::visible, 10, 10,
                                      300, 200, 0, 0, nullptr);
    ui_create_window(0, "EDIT", "", ws::child | ws::visible | ws::tab_stop, 10, 10, 200, 24, w, 10, nullptr);
    ui_create_window(0, "BUTTON", "Ok", ws::child | ws::visible | ws::tab_stop, 10, 50, 80, 30, w, 11, nullptr);
    ui_set_active(w);
    ui_set_focus(ui_get_item(w, 10));
    return w;
  }
};

TEST_F(UiScript, KeyNamesWithPrefixes) {
  // A letter's key is its capital, so "a" and "A" share the key 'A' and differ by Shift. F4 is
  // written as f1 + 3 because the function keys follow one another.
  struct Case {
    const char* name;
    std::uint16_t key;
    std::uint8_t modifiers;
  } cases[] = {
      {"Enter", vk::enter, 0},         {"Esc", vk::escape, 0},
      {"Tab", vk::tab, 0},             {"Shift+Tab", vk::tab, display_mod::shift},
      {"PgUp", vk::prior, 0},          {"PgDn", vk::next, 0},
      {"Ctrl+End", vk::end, display_mod::control},  {"Alt+F4", vk::f1 + 3, display_mod::alt},
      {"F12", vk::f12, 0},             {"Backspace", vk::back, 0},
      {"Delete", vk::del, 0},          {"a", 'A', 0},
      {"A", 'A', display_mod::shift},  {"7", '7', 0},
      {"Ctrl+Shift+Home", vk::home, display_mod::control | display_mod::shift},
  };
  for (const Case& c : cases) {
    std::uint16_t key = 0;
    std::uint8_t modifiers = 0;
    ASSERT_TRUE(ui_script_key(c.name, &key, &modifiers)) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(modifiers, c.modifiers) << c.name;
  }
  std::uint16_t key;
  std::uint8_t modifiers;
  // Refused are function keys outside F1 to F12, a misspelt name, a prefix with no key after it,
  // an empty name and two letters together.
  for (const char* bad : {"F13", "F0", "Enterr", "Ctrl+", "", "ab"}) EXPECT_FALSE(ui_script_key(bad, &key, &modifiers)) << bad;
}

TEST_F(UiScript, BrokenLinesAreRefusedWithTheirNumberAndQueueNothing) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"# comment\n\nclick\n", "line 3: click needs #ID or \"CAPTION\""},
      {"type x\njump 3\n", "line 2: unknown step \"jump\""},
      {"key Hyper\n", "line 1: unknown key \"Hyper\""},
      {"wait Form\n", "line 1: wait needs \"TITLE\""},
      {"expect #10 x\n", "line 1: expect needs #ID and \"TEXT\""},
      {"screenshot\n", "line 1: screenshot needs a file"},
      {"scan \n", "line 1: scan needs a code"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ui_script_load(c.script, &error)) << c.script;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ui_driver_pending(), 0) << c.script;
  }
  std::string error;
  EXPECT_FALSE(ui_script_load_file((folder_ + "/none.txt").c_str(), &error));
  EXPECT_NE(error.find("cannot read the script"), std::string::npos);
}

TEST_F(UiScript, AScriptDrivesTheWindowsAndChecksWhatTheyShow) {
  WindowHandle w = make_form();
  std::string shot = folder_ + "/shot.png";
  // The first blank after "type" separates it from the text and the second is typed. Backspace
  // then removes the "r", which leaves " Añadi".
  std::string script = "# a short session\nwait \"Form\"\ntype  Añadir\nkey Backspace\nexpect #10 \" Añadi\"\nscreenshot " + shot +
                       "\nclick \"Ok\"\nclick #10\n";
  std::string error;
  ASSERT_TRUE(ui_script_load(script, &error)) << error;
  // Eight lines give seven steps, since the comment makes none.
  EXPECT_EQ(ui_driver_pending(), 7);
  run_script();
  EXPECT_STREQ(ui_driver_failure(), "");
  char text[64];
  ui_get_text(ui_get_item(w, 10), text, sizeof text);
  // The literal is split after F1 because the "a" that follows would otherwise be read as one more
  // hex digit.
  EXPECT_STREQ(text, " A\xF1" "adi") << "typed text is Windows-1252 on screen, and keeps its leading blank";
  EXPECT_TRUE(folder().exists("shot.png"));
}

TEST_F(UiScript, AFailingStepNamesItsStepAndLine) {
  make_form();
  std::string error;
  ASSERT_TRUE(ui_script_load("type abc\n\n# check\nexpect #10 \"abd\"\ntype never\n", &error)) << error;
  run_script();
  EXPECT_STREQ(ui_driver_failure(), "step 2 (line 4): control 10 shows \"abc\", not \"abd\"");
  EXPECT_EQ(ui_driver_pending(), 0);
}

TEST_F(UiScript, AWaitForAWindowThatNeverComesFails) {
  make_form();
  std::string error;
  ASSERT_TRUE(ui_script_load("wait \"Other\"\n", &error));
  run_script();
  // rfind from position 0 tests the beginning of the text only, so the wording after the step and
  // line is left open.
  EXPECT_EQ(std::string(ui_driver_failure()).rfind("step 1 (line 1): ", 0), 0u) << ui_driver_failure();
}

TEST_F(UiScript, ScanTypesTheCodeBetweenTheReaderMarks) {
  WindowHandle w = make_form();
  std::string error;
  ASSERT_TRUE(ui_script_load("scan 8412345678905\n", &error));
  run_script();
  char text[64];
  std::int32_t n = ui_get_text(ui_get_item(w, 10), text, sizeof text);
  // The field may hold the reader marks around the code, so the code is searched for and not
  // compared whole.
  EXPECT_NE(std::string(text, n).find("8412345678905"), std::string::npos);
}

TEST_F(UiScript, AWaitGivesUpAfterTenSecondsWhileTimersKeepTheDisplayBusy) {
  WindowHandle w = make_form();
  // A tick every 200 ms keeps the display from going idle, so the wait has to end by its own
  // limit. Ten seconds bring about 50 ticks, far below the 10000 turns run_script allows.
  ui_set_timer(w, 1, 200);
  std::string error;
  ASSERT_TRUE(ui_script_load("wait \"Other\"\n", &error));
  std::uint32_t start = ui_tick_count();
  run_script();
  std::uint32_t took = ui_tick_count() - start;
  ui_kill_timer(w, 1);
  EXPECT_STREQ(ui_driver_failure(), "step 1 (line 1): no window titled \"Other\" came on top within 10 s");
  EXPECT_GE(took, 10000u);
  EXPECT_LT(took, 15000u);
}

TEST_F(UiScript, AProgramsOptionsAddTheCloseStepAFolderForScreenshotsAndIdsAsWritten) {
  std::string error;
  EXPECT_FALSE(ui_script_load("close\n", &error)) << "close is a program's own step";
  EXPECT_EQ(error, "line 1: unknown step \"close\"");
  UiScriptOptions options;
  options.close_step = true;
  // Makes failure texts write the id as the script does, "control #10" instead of "control 10".
  options.hash_ids = true;
  options.screenshot_folder = folder_;
  EXPECT_FALSE(ui_script_load("close now\n", &error, options));
  EXPECT_EQ(error, "line 1: close takes nothing after it");
  EXPECT_EQ(ui_driver_pending(), 0);
  WindowHandle w = make_form();
  WindowHandle other = ui_create_window(0, "STATIC", "Other", ws::overlapped | ws::caption | ws::sys_menu | ws::visible, 40,
                                        40, 200, 100, w, 0, nullptr);
  ui_set_active(other);
  // The close step acts on "Other", the active window, after which "Form" is on top for the second
  // wait. The last step fails on purpose, since the edit is empty, to show how the id is written.
  ASSERT_TRUE(ui_script_load("wait \"Other\"\nclose\nwait \"Form\"\nscreenshot in-folder.png\nexpect #10 \"x\"\n", &error,
                             options))
      << error;
  EXPECT_EQ(ui_driver_pending(), 5) << "one driver step per script step";
  run_script();
  EXPECT_STREQ(ui_driver_failure(), "step 5 (line 5): control #10 shows \"\", not \"x\"");
  EXPECT_TRUE(folder().exists("in-folder.png"));
  EXPECT_FALSE(ui_is_window(other));
}

}  // namespace
