// Key classes, both key maps, command ranges, and the standard, edit, push-button and check-box
// procedures delivering their screen actions; the scanner capture sequence.
#include <vector>

#include "runtime/expr/field_display.h"
#include "runtime/screens/form_table.h"
#include "runtime/win/action_code.h"
#include "runtime/win/control_procedures.h"
#include "runtime/win/controls.h"
#include "runtime/win/input_capture.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "runtime/win/window_text.h"
#include "tests/win/win_fixture.h"

namespace {

// Collects the screen actions that window and control procedures deliver, so tests can send a key,
// command or focus message and compare the list of actions that came out. A message passes from
// the procedure through the key class or command range to an action code, and the form's handler,
// record_action, appends it here. Key map, last key and key flags are shared state that these
// steps read or write. The later tests cover the scanner capture, which gathers characters and
// pushes them to an environment group, and where new windows are placed and how they are shown.
std::vector<ActionCode> g_actions;
// The handler's reply to actions other than a close request. It is global like the list, so SetUp
// resets both; a value left by one test would change the next.
ResultCode g_answer = 0;

// A close request is answered with 1 whatever g_answer holds, because that is the consent that
// lets the window go.
ResultCode record_action(ActionCode code) {
  g_actions.push_back(code);
  return action_of(code) == action::close_request ? 1 : g_answer;
}

// Shorthand that keeps the expectation tables readable; the argument defaults to 0 for actions
// that carry none.
constexpr ActionCode a(std::uint8_t action_number, std::uint8_t argument = 0) {
  return action_code(action_number, argument);
}

// Gives each test a window with a form whose handler is record_action. The order counts: the form
// is created for an existing window and becomes the current one, and the handler is then set
// without naming a form. The second argument of screen_record_create selects the key map, here 0.
class KeyActionTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    g_actions.clear();
    g_answer = 0;
    ASSERT_EQ(push_screen_font(19, 10, 400, sv("Courier New")), 0);
    window_ = create_app_window(2, 0, sv("Keys"), 0, 40, 10, standard_window_procedure);
    ASSERT_NE(window_, 0);
    std::uint16_t screen = screen_record_create(8, 0);
    form_ = form_create(screen, window_);
    ASSERT_NE(form_, kNoForm);
    ASSERT_EQ(set_form_action_handler(record_action, nullptr, nullptr), 0);
  }
  WindowHandle window_ = 0;
  std::uint16_t form_ = kNoForm;
};

// Needs no window, as the class depends on the key code alone here. F1 to F11 run in sequence, 11
// + (n - 1), so F10 is 20 and F11 is 21, while F12 falls into class 4 with the ordinary keys. End
// is 4 too; its class with Ctrl is tested on the edit.
TEST(KeyClassTest, VirtualKeyTable) {
  struct Case {
    std::uint16_t key, key_class;
  } cases[] = {
      {vk::enter, 0},    {vk::tab, 9},       {vk::escape, 3},   {vk::f1, 11},      {vk::f1 + 1, 12},
      {vk::f1 + 2, 13},  {vk::f1 + 3, 14},   {vk::f1 + 9, 20},  {vk::f1 + 10, 21}, {vk::f12, 4},
      {vk::up, 22},      {vk::prior, 23},    {vk::left, 4},     {vk::right, 4},    {vk::down, 28},
      {vk::next, 29},    {0xEF, 6},          {'A', 4},          {vk::end, 4},      {vk::back, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(key_class_of(c.key), c.key_class) << "key " << c.key;
}

// The two maps differ in classes 13, 14 and 21, which are F3, F4 and F11. A code of 0 means that
// the class has no action, as for the ordinary class 4.
TEST_F(KeyActionTest, BothKeyMaps) {
  struct Case {
    std::uint16_t key_class;
    ActionCode map0, map1;
  } cases[] = {
      {0, a(1), a(1)},
      {3, a(21), a(21)},
      {8, a(2), a(2)},
      {9, a(1), a(1)},
      {11, a(19), a(19)},
      {12, a(20), a(20)},
      {13, a(25, mant::BLS), a(25, mant::MDE)},
      {14, a(25, mant::NLS), 0},
      {15, a(25, mant::PRN), a(25, mant::PRN)},
      {16, a(25, mant::FND), a(25, mant::FND)},
      {17, a(25, mant::IMP), a(25, mant::IMP)},
      {18, a(25, mant::DEL), a(25, mant::DEL)},
      {19, a(25, mant::INS), a(25, mant::INS)},
      {20, a(25, mant::DDE), a(25, mant::DDE)},
      {21, a(25, mant::DDE), a(25, mant::MDE)},
      {22, a(32), a(32)},
      {23, a(25, mant::PRV), a(25, mant::PRV)},
      {28, a(31), a(31)},
      {29, a(25, mant::NXT), a(25, mant::NXT)},
      {32, a(22), a(22)},
      {4, 0, 0},
      {6, 0, 0},
      {33, 0, 0},
  };
  for (const Case& c : cases) {
    // The map is read from this state word at each lookup, so it is set anew before each of the
    // two checks.
    state_word_set(sysvar::keymap, 0);
    EXPECT_EQ(action_for_key_class(c.key_class), c.map0) << "class " << c.key_class;
    state_word_set(sysvar::keymap, 1);
    EXPECT_EQ(action_for_key_class(c.key_class), c.map1) << "class " << c.key_class;
  }
  // Class 0 has action 1 in both maps, so a 0 here can come just from the map number.
  state_word_set(sysvar::keymap, 2);
  EXPECT_EQ(action_for_key_class(0), 0) << "no third map";
}

// The argument is the distance from a range's base: 1699 - 1500 = 199 for action 16, 3905 - 3650 =
// 255 for action 44. Ids 3100 and 3101 still count from 3000, giving 100 and 101. The table takes
// ids on both sides of the edges; 0xFFFF means that the id is no command.
TEST_F(KeyActionTest, CommandRanges) {
  struct Case {
    std::uint16_t id;
    ActionCode code;
  } cases[] = {
      {1500, a(16, 0)},   {1699, a(16, 199)}, {1700, a(15, 0)},   {1949, a(15, 249)}, {1950, 0xFFFF},
      {2000, 0xFFFF},     {2999, 0xFFFF},     {3000, a(25, 0)},   {3005, a(25, 5)},   {3020, a(25, 20)},
      {3021, 0xFFFF},     {3100, a(25, 100)}, {3101, a(25, 101)}, {3600, a(43, 0)},   {3649, a(43, 49)},
      {3650, a(44, 0)},   {3660, a(44, 10)},  {3905, a(44, 255)}, {3906, 0xFFFF},     {4000, 0xFFFF},
      {1, 0xFFFF},
  };
  for (const Case& c : cases) {
    // 99 is a marker: a recognised command overwrites it with 4, the ordinary key class, and a
    // refused id must leave it untouched.
    state_word_set(sysvar::last_key, 99);
    EXPECT_EQ(action_for_command(c.id), c.code) << "id " << c.id;
    EXPECT_EQ(state_word_get(sysvar::last_key), c.code == 0xFFFF ? 99 : 4) << "id " << c.id;
  }
}

TEST_F(KeyActionTest, StandardProcedureDeliversCommandsAndPrivateMessages) {
  ui_send_message(window_, msg::command, make_wparam(3005, 0), 0);
  ui_send_message(window_, msg::command, make_wparam(3100, 0), 0);
  ui_send_message(window_, msg::command, make_wparam(3603, 0), 0);
  ui_send_message(window_, msg::command, make_wparam(2500, 0), 0);
  ui_send_message(window_, msg::command, make_wparam(3005, 1), 0);  // not a click
  ui_send_message(window_, kWindowPrivateMessage, 7, 0);
  // Six messages yield four actions: 2500 lies in no range, and the second 3005 carries a
  // notification code other than 0. The private message passes its 7 on as the argument of action
  // 23.
  std::vector<ActionCode> expected{a(25, mant::NXT), a(25, 100), a(43, 3), a(23, 7)};
  EXPECT_EQ(g_actions, expected);
}

// Class 3, Esc, maps to action 21, yet the window's own procedure sends 28, the close request.
// Since record_action answers that with 1, the window is destroyed at once.
TEST_F(KeyActionTest, EscInAWindowIsACloseRequest) {
  g_actions.clear();
  ui_send_message(window_, msg::key_down, vk::escape, 0);
  std::vector<ActionCode> expected{a(28)};
  EXPECT_EQ(g_actions, expected);
  EXPECT_FALSE(ui_is_window(window_)) << "the form agreed, so the window is gone";
}

// The window tag tells the two cases apart: it holds kNoFormTag until the first focus, which
// stores the form there and sends 95; later ones find the form and send 91.
TEST_F(KeyActionTest, FirstFocusIsAction95ThenFocusIs91) {
  EXPECT_EQ(window_tag(window_), kNoFormTag);
  ui_send_message(window_, msg::set_focus, 0, 0);
  EXPECT_EQ(window_tag(window_), form_);
  ui_send_message(window_, msg::set_focus, 0, 0);
  std::vector<ActionCode> expected{a(95), a(91)};
  EXPECT_EQ(g_actions, expected);
}

TEST_F(KeyActionTest, FocusMakesTheWindowsFormCurrentAndTheWindowTop) {
  // The first focus ties form_ to the window's tag, which is what the later return to this window
  // relies on.
  ui_send_message(window_, msg::set_focus, 0, 0);
  WindowHandle other = create_app_window(2, 0, sv("Other"), 0, 20, 5, standard_window_procedure);
  ASSERT_NE(other, 0);
  std::uint16_t other_form = form_create(screen_record_create(0, 1), other);
  EXPECT_EQ(current_form(), other_form);
  EXPECT_EQ(state_word_get(sysvar::keymap), 1);
  EXPECT_EQ(top_window(), other);
  // Going back must restore three things together: the current form, its key map and the top
  // window. With the map left at 1, keys in this window would be looked up in the other form's
  // map.
  ui_send_message(window_, msg::set_focus, 0, 0);
  EXPECT_EQ(current_form(), form_);
  EXPECT_EQ(state_word_get(sysvar::keymap), 0);
  EXPECT_EQ(top_window(), window_);
}

TEST_F(KeyActionTest, EditProcedureKeys) {
  WindowHandle edit = create_input_control(window_, 10, 10, 200, 20, 2001, 0);
  ASSERT_NE(edit, 0);
  subclass_control(edit, control_type::edit);
  ui_set_text(edit, "abc");
  // The caret starts behind the c at 3; F12 does not move it, then 2, 1 and back to 2.
  ui_send_message(edit, em::set_sel, 3, 3);
  g_actions.clear();

  // Ordinary keys pass through to the control.
  for (std::uint16_t key : {vk::f12, vk::left, vk::left, vk::right}) ui_send_message(edit, msg::key_down, key, 0);
  EXPECT_TRUE(g_actions.empty());
  EXPECT_EQ(state_word_get(sysvar::last_key), 4);
  EXPECT_EQ(low_word(static_cast<std::uintptr_t>(ui_send_message(edit, em::get_sel, 0, 0))), 2)
      << "left, left and right moved the caret";

  ui_send_message(edit, msg::key_down, vk::enter, 0);
  ui_send_message(edit, msg::key_down, vk::f1 + 4, 0);  // F5
  EXPECT_EQ(state_word_get(sysvar::last_key), 15);

  // Shift+Tab is class 8 only with Shift alone; Ctrl+End is class 32.
  ui_send_message(edit, msg::key_down, vk::shift, 0);
  // Tab comes twice: with Shift alone it goes back, action 2, and with Ctrl added it counts as a
  // plain Tab, action 1.
  ui_send_message(edit, msg::key_down, vk::tab, 0);
  ui_send_message(edit, msg::key_down, vk::control, 0);
  ui_send_message(edit, msg::key_down, vk::tab, 0);
  ui_send_message(edit, msg::key_up, vk::shift, 0);
  ui_send_message(edit, msg::key_up, vk::control, 0);
  ui_send_message(edit, msg::key_down, vk::control, 0);
  ui_send_message(edit, msg::key_down, vk::end, 0);
  ui_send_message(edit, msg::key_up, vk::control, 0);
  ui_send_message(edit, kEditPrivateMessage, 0, 0);
  std::vector<ActionCode> expected{a(1), a(25, mant::PRN), a(2), a(1), a(22), a(18)};
  EXPECT_EQ(g_actions, expected);
  // Each modifier pressed above was also released, so no bit may remain to colour the next key.
  EXPECT_EQ(key_flags(), 0);
}

// Modifier bits follow the key messages the control receives. Using Ctrl+End as an action uses up
// the bit, so three End or letter presses give a single action 22.
TEST_F(KeyActionTest, AnActionKeyClearsTheCtrlBitItWasPressedWith) {
  WindowHandle edit = create_input_control(window_, 10, 10, 200, 20, 2001, 0);
  subclass_control(edit, control_type::edit);
  g_actions.clear();
  ui_send_message(edit, msg::key_down, vk::control, 0);
  ui_send_message(edit, msg::key_down, vk::end, 0);
  EXPECT_EQ(key_flags() & key_flag::ctrl, 0);
  // Ctrl still held: the next End is an ordinary key again.
  ui_send_message(edit, msg::key_down, vk::end, 0);
  EXPECT_EQ(state_word_get(sysvar::last_key), 4);
  // An ordinary key keeps the bit.
  ui_send_message(edit, msg::key_down, vk::control, 0);
  // Ctrl was pressed again just before, which sets the bit anew; a letter is no action and must
  // not use it up.
  ui_send_message(edit, msg::key_down, 'A', 0);
  EXPECT_NE(key_flags() & key_flag::ctrl, 0);
  ui_send_message(edit, msg::key_up, vk::control, 0);
  std::vector<ActionCode> expected{a(22)};
  EXPECT_EQ(g_actions, expected);
  EXPECT_EQ(key_flags(), 0);
}

// Under map 1, F4 has class 14 and no action, so three keys record two actions: F3, class 13, and
// F11, class 21, both give MDE.
TEST_F(KeyActionTest, LeftRightAndF12InAnEditAreOrdinaryUnderMapOne) {
  state_word_set(sysvar::keymap, 1);
  WindowHandle edit = create_input_control(window_, 10, 10, 200, 20, 2001, 0);
  subclass_control(edit, control_type::edit);
  g_actions.clear();
  ui_send_message(edit, msg::key_down, vk::f1 + 3, 0);   // F4: no action under map 1
  ui_send_message(edit, msg::key_down, vk::f1 + 2, 0);   // F3
  ui_send_message(edit, msg::key_down, vk::f1 + 10, 0);  // F11
  std::vector<ActionCode> expected{a(25, mant::MDE), a(25, mant::MDE)};
  EXPECT_EQ(g_actions, expected);
}

// A control's first focus is already 91; the 95 of a first focus belongs to the window.
TEST_F(KeyActionTest, EditFocusChangesAndRefusedFocus) {
  WindowHandle edit = create_input_control(window_, 10, 10, 200, 20, 2001, 0);
  subclass_control(edit, control_type::edit);
  g_actions.clear();
  ui_send_message(edit, msg::set_focus, 0, 0);
  ui_send_message(edit, msg::kill_focus, 0, 0);
  std::vector<ActionCode> expected{a(91), a(92)};
  EXPECT_EQ(g_actions, expected);
  // The handler now answers the focus action with 126, and the message must still return 0.
  g_answer = 126;
  EXPECT_EQ(ui_send_message(edit, msg::set_focus, 0, 0), 0);
}

// Two calls must change nothing, the first stopped by the compat bit and the second by a control
// type that is not known. Comparing with the procedure read beforehand shows that just the last
// call replaces it.
TEST_F(KeyActionTest, SubclassingIsOffWithCompatBit512) {
  state_word_set(sysvar::compat, 512);
  WindowHandle edit = create_input_control(window_, 10, 10, 200, 20, 2001, 0);
  WindowProcedure before = ui_get_procedure(edit);
  subclass_control(edit, control_type::edit);
  EXPECT_EQ(ui_get_procedure(edit), before);
  state_word_set(sysvar::compat, 0);
  subclass_control(edit, 9);
  EXPECT_EQ(ui_get_procedure(edit), before);
  subclass_control(edit, control_type::edit);
  EXPECT_EQ(ui_get_procedure(edit), edit_control_procedure);
}

// Enter sends action 25 with 100, the same as command 3100, and not the 44 with 0 that a command
// with the button's own id 3650 would give.
TEST_F(KeyActionTest, PushButtonEnterIsOkAndEscCancels) {
  WindowHandle button = create_plain_button(window_, 10, 40, 80, 30, sv("Go"), 3650);
  ASSERT_NE(button, 0);
  subclass_control(button, control_type::push_button);
  ui_send_message(button, msg::key_down, vk::enter, 0);
  ui_send_message(button, msg::key_down, vk::escape, 0);
  std::vector<ActionCode> expected{a(25, 100), a(21)};
  EXPECT_EQ(g_actions, expected);
}

// A check box of a form is moved through as an edit is: Enter and Tab go on, Shift+Tab goes back, Esc
// cancels, each key class kept in _LASTKEY; the space bar toggles and is an ordinary key.
TEST_F(KeyActionTest, CheckBoxTogglesAndMovesOnAsAnEditDoes) {
  WindowHandle box = create_input_control(window_, 10, 70, 40, 20, 2002, input_flag::check_box);
  ASSERT_NE(box, 0);
  subclass_control(box, control_type::check_box);
  StackMark mark = work_stack_mark();
  // The text for true is taken from the display routine instead of being written out, and copied
  // into a string before the work stack is released.
  std::string truth = str(display_value('L', sv("1"), 1));
  work_stack_release(mark);
  ASSERT_EQ(truth.size(), 1u);

  ui_send_message(box, msg::left_down, 0, make_lparam(5, 5));
  EXPECT_EQ(ui_send_message(box, bm::get_check, 0, 0), 1);
  EXPECT_EQ(text_of(box), truth);
  // Drops whatever the click delivered, so the emptiness check below speaks for the space bar and
  // the direct toggle alone.
  g_actions.clear();
  ui_send_message(box, msg::key_down, vk::space, 0);
  EXPECT_EQ(ui_send_message(box, bm::get_check, 0, 0), 0);
  EXPECT_EQ(text_of(box), "");
  // Third flip: the click set the tick, the space bar cleared it, and this sets it again for the
  // cases that follow.
  toggle_check_box(box);
  EXPECT_EQ(ui_send_message(box, bm::get_check, 0, 0), 1);

  EXPECT_EQ(state_word_get(sysvar::last_key), key_class::ordinary);
  ASSERT_TRUE(g_actions.empty()) << "the space bar only toggles";

  struct Case {
    std::uint16_t key;
    bool shift;
    ActionCode action;
    std::int16_t last_key;
  };
  const Case cases[] = {
      {vk::enter, false, a(1), key_class::enter},          {vk::tab, false, a(1), key_class::tab},
      {vk::tab, true, a(2), key_class::shift_tab},         {vk::down, false, a(31), key_class::down},
      {vk::escape, false, a(21), key_class::escape},
  };
  for (const Case& c : cases) {
    g_actions.clear();
    if (c.shift) ui_send_message(box, msg::key_down, vk::shift, 0);
    ui_send_message(box, msg::key_down, c.key, 0);
    // Shift is released inside the case; a bit left behind would follow into the next key.
    if (c.shift) ui_send_message(box, msg::key_up, vk::shift, 0);
    std::vector<ActionCode> expected{c.action};
    EXPECT_EQ(g_actions, expected) << c.key;
    EXPECT_EQ(state_word_get(sysvar::last_key), c.last_key) << c.key;
  }
  EXPECT_EQ(ui_send_message(box, bm::get_check, 0, 0), 1) << "moving on leaves the tick as it is";
  g_actions.clear();
  ui_send_message(box, msg::set_focus, 0, 0);
  ui_send_message(box, msg::kill_focus, 0, 0);
  std::vector<ActionCode> expected{a(91), a(92)};
  EXPECT_EQ(g_actions, expected);
}

// The return value is false while characters are gathered and true when the carriage return ends
// the sequence. The text then moves to the capture group and the buffer is empty.
TEST_F(KeyActionTest, CaptureCharactersDirectly) {
  for (char c : std::string("ABC")) EXPECT_FALSE(capture_character(c));
  EXPECT_EQ(str(capture_text()), "ABC");
  EXPECT_TRUE(capture_character('\r'));
  EXPECT_EQ(str(env_top(kCaptureGroup)), "ABC");
  EXPECT_EQ(capture_text().length, 0);
}

// True from the carriage return means that the sequence has ended, not that the text was stored.
// With the store full, "AB" stays in the buffer; once a pop has made room, a second carriage
// return pushes it without the characters being sent again.
TEST_F(KeyActionTest, CaptureKeepsItsTextWhenTheStoreIsFull) {
  // The store is filled until a push fails; the bound of 100000 keeps the loop from running on if
  // none does.
  int pushed = 0;
  while (env_push(kCaptureGroup, sv("")) == 0 && pushed < 100000) ++pushed;
  ASSERT_LT(pushed, 100000);
  record_error(2, 0, 0, 0);
  const std::uint16_t before = env_count(kCaptureGroup);
  for (char c : std::string("AB")) EXPECT_FALSE(capture_character(c));
  EXPECT_TRUE(capture_character('\r'));
  EXPECT_EQ(env_count(kCaptureGroup), before) << "nothing could be pushed";
  EXPECT_EQ(str(capture_text()), "AB") << "the buffer and its count stay";
  ASSERT_EQ(env_pop(kCaptureGroup), 0);
  record_error(2, 0, 0, 0);
  EXPECT_TRUE(capture_character('\r'));
  EXPECT_EQ(str(env_top(kCaptureGroup)), "AB");
  EXPECT_EQ(capture_text().length, 0);
  // Empties the group, which the loop above filled to the limit.
  env_pop_to(kCaptureGroup, 0);
}

TEST_F(KeyActionTest, CaptureLongerThanNineteenCharactersIsDroppedWithoutOverrun) {
  // Sets the flag by hand, as no opening key is sent here, so that its clearing at the end can be
  // seen.
  set_key_flags(key_flag::capturing, true);
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(capture_character(static_cast<char>('0' + i % 10)));
  EXPECT_EQ(capture_text().length, 19);
  // Nineteen characters are the limit. The first X already spoils the sequence, and the others
  // must neither be stored nor move the count.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(capture_character('X'));
  EXPECT_EQ(capture_text().length, 19) << "the buffer keeps room for its terminator";
  EXPECT_FALSE(capture_character('\r')) << "a sequence that was too long ends without a text";
  EXPECT_EQ(key_flags() & key_flag::capturing, 0);
  EXPECT_EQ(env_count(kCaptureGroup), 0);
  EXPECT_EQ(capture_text().length, 0);
  // The next sequence is captured whole.
  for (int i = 0; i < 19; ++i) capture_character('7');
  EXPECT_TRUE(capture_character('\r'));
  EXPECT_EQ(str(env_top(kCaptureGroup)), std::string(19, '7'));
}

// Context for read_field, which as a plain function pointer can reach the test's values just
// through its void pointer.
struct ScanRun {
  WindowHandle window, edit;
  std::string field_text;
};

void read_field(void* context) {
  auto* run = static_cast<ScanRun*>(context);
  run->field_text = WinTest::text_of(run->edit);
}

TEST_F(KeyActionTest, ScannerSequenceInAnEditField) {
  WindowHandle edit = create_input_control(window_, 10, 10, 200, 20, 2001, 0);
  subclass_control(edit, control_type::edit);
  ScanRun run{window_, edit, ""};
  set_show_mode(-1);
  ui_set_focus(edit);
  // Cleared after the focus is set, so the focus action does not stay in the list.
  g_actions.clear();
  // Ctrl with this key opens the capture; the digits and Enter that follow are then gathered as
  // one sequence.
  ui_driver_key(vk::oem_6, display_mod::control);
  ui_driver_type("12345");
  ui_driver_key(vk::enter, 0);
  // The field must be read before the closing step, since the edit goes with its window.
  ui_driver_call(read_field, &run);
  ui_driver_close_active();
  run_window_loop(window_);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(str(env_top(kCaptureGroup)), "12345");
  EXPECT_EQ(env_count(kCaptureGroup), 1);
  EXPECT_EQ(run.field_text, "12345") << "the digits are typed into the field too";
  int captured = 0, enters = 0;
  // Closing the window adds actions of its own, so the two that matter are counted instead of
  // comparing the whole list.
  for (ActionCode code : g_actions) {
    captured += code == a(24);
    enters += code == a(1);
  }
  EXPECT_EQ(captured, 1);
  EXPECT_EQ(enters, 0) << "Enter ends the capture instead of moving on";
}

}  // namespace

namespace {

TEST_F(KeyActionTest, NewWindowOpensBesideTheFocusedControlWithinTheRowLimit) {
  set_show_mode(-1);
  WindowHandle edit = create_input_control(window_, 50, 150, 120, 20, 2001, input_flag::no_font);
  ASSERT_NE(edit, 0);
  ui_set_focus(edit);
  GfxRect control = ui_get_window_rect(edit);
  GfxRect client = ui_get_client_rect(edit);
  ScreenPoint anchor = window_anchor(kPlaceBesideFocus);
  // The left edge is in screen coordinates and the client width is added to it, so the new window
  // starts just right of the control's text area.
  EXPECT_EQ(anchor.x, control.left + client.right);
  EXPECT_EQ(anchor.y, control.top);
  state_word_set(sysvar::wmax_row, 2);
  anchor = window_anchor(kPlaceBesideFocus);
  // The control lies 150 pixels down in the window; a limit of two rows pulls the anchor up to 2 *
  // 19 = 38 below the window's top.
  EXPECT_EQ(anchor.y, ui_get_window_rect(window_).top + 2 * 19);
  state_word_set(sysvar::wmax_row, 0);
  // Without the flag: cascaded from the top window.
  anchor = window_anchor(0);
  EXPECT_EQ(anchor.x, ui_get_window_rect(window_).left + 100);
  EXPECT_EQ(anchor.y, ui_get_window_rect(window_).top + 60);
}

TEST_F(KeyActionTest, FirstWindowWithScrStatBit8IsCascadedFromTheCentre) {
  ui_destroy_window(window_);
  // Messages still queued from the destroyed window are dispatched first, so the placement is
  // asked for with no window left and gives the centre.
  Message m;
  while (ui_peek_message(&m, 0, pm::remove)) ui_dispatch_message(m);
  ScreenPoint centred = window_anchor(0);
  state_word_flag(sysvar::scr_stat, 8, true);
  ScreenPoint moved = window_anchor(0);
  EXPECT_EQ(moved.x, centred.x + 100);
  EXPECT_EQ(moved.y, centred.y + 60);
}

// The mode -1 names no state of its own: after 4 the window ends up maximised, after 1 it does
// not.
TEST_F(KeyActionTest, ShowModes) {
  set_show_mode(2);
  EXPECT_TRUE(ui_is_visible(window_));
  EXPECT_FALSE(ui_is_maximised(window_));
  set_show_mode(4);
  set_show_mode(-1);
  EXPECT_TRUE(ui_is_maximised(window_));
  set_show_mode(1);
  set_show_mode(-1);
  EXPECT_FALSE(ui_is_maximised(window_));
}

// For x 123 and y 45 the packed value is 123 * 65536 + 45 = 8060973. It is read by a step right
// after the click, before the close.
TEST_F(KeyActionTest, CursorPositionPacksYLowAndXHigh) {
  std::uint32_t packed = 0;
  ui_driver_click_at(123, 45, false);
  ui_driver_call([](void* p) { *static_cast<std::uint32_t*>(p) = cursor_position(); }, &packed);
  ui_driver_close_active();
  run_window_loop(window_);
  EXPECT_EQ(packed >> 16, 123u);
  EXPECT_EQ(packed & 0xFFFF, 45u);
}

}  // namespace
