// Accept forms driven as a person drives them on the headless display: typing, moving between fields
// with the keys, confirming with Enter, the OK button or the close box, cancelling with Esc, ALARM$
// refusing to leave a field, BOUNDS$ wrapping, password fields, check boxes, the last accepted values.
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/message_loop.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/screens/screens_fixture.h"

namespace {

// Each test queues input steps for the headless display, then opens a form whose message loop
// consumes them, and finally checks the result code, the exit class and the variables. Steps must
// be queued before the form is run, because the call returns only when the form ends or is
// confirmed. Contents of a live form are captured by queued reads or callbacks, since a collected
// form is gone afterwards. Two tests open the form directly and call its actions or its loop
// themselves.
class AcceptFormTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before a window is created.
    if (HasFatalFailure()) return;
    main_ = create_app_window(2, 0, sv("Main"), 0, 60, 20, standard_window_procedure);
    ASSERT_NE(main_, 0);
    set_show_mode(-1);
  }
  // Owns copies of the result texts, so they stay valid after run releases the work stack.
  struct Outcome {
    ResultCode code;
    std::uint16_t exit_class;
    std::string values;
    std::string condition;
  };
  // Runs the queued steps against one form and checks what must hold after any outcome: no failed
  // or leftover step, and the main window on top and enabled again. The texts are copied before
  // the mark is released.
  Outcome run(const char* definition, bool collect = true) {
    StackMark mark = work_stack_mark();
    AcceptResult r = accept_form(sv("Datos"), sv(definition), collect);
    Outcome out{r.code, r.exit_class, str(r.values), str(r.condition)};
    work_stack_release(mark);
    EXPECT_STREQ(ui_driver_failure(), "");
    EXPECT_EQ(ui_driver_pending(), 0) << "the form ended before the script did";
    EXPECT_EQ(top_window(), main_);
    EXPECT_TRUE(ui_is_enabled(main_));
    return out;
  }
  std::string eval(const char* expression) {
    StackMark mark = work_stack_mark();
    std::string out = str(expression_text(sv(expression)));
    work_stack_release(mark);
    return out;
  }
  // Reads the text of a control of the form when the step runs.
  void read_later(std::uint16_t id, std::string* out) {
    // The driver fills this buffer later, when the step runs. Allocating it separately keeps its
    // address fixed while the vector grows, and the zero fill gives an empty string if nothing is
    // written.
    buffers_.emplace_back(new char[256]());
    char* buffer = buffers_.back().get();
    ui_driver_read_text(id, buffer, 256);
    reads_.push_back({buffer, out});
  }
  // Call after the form has ended; until then the target strings are unchanged.
  void collect_reads() {
    for (auto& r : reads_) *r.second = r.first;
  }
  WindowHandle main_ = 0;
  bool password_ = false;
  int focused_ = 0;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<std::pair<char*, std::string*>> reads_;
  // The parts of a field are label, type, variable and initial value, separated by colons. The two
  // fields become controls 2000 and 2001.
  static constexpr const char* kTwoFields = "'Nombre:':'A35':NOM$:NOM$,'Direccion:':'A35':DIR$:DIR$";
};

TEST_F(AcceptFormTest, TypingTabAndEnterConfirmsAndAssigns) {
  set_text("NOM$", "Eva");
  std::string first_shown;
  ui_driver_wait_top("Datos");
  // Queued ahead of the typing, so it catches the initial text. Typing then replaces that text:
  // the result is Ana, not EvaAna.
  read_later(2000, &first_shown);
  ui_driver_type("Ana");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Calle 1");
  ui_driver_key(vk::enter, 0);
  Outcome out = run(kTwoFields);
  collect_reads();
  EXPECT_EQ(first_shown, "Eva") << "the initial value comes from part 4";
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.exit_class, 0);
  EXPECT_EQ(out.values, "'Ana','Calle 1'");
  EXPECT_EQ(var("NOM$"), "Ana");
  EXPECT_EQ(var("DIR$"), "Calle 1");
  EXPECT_EQ(current_form(), kNoForm) << "a collected form is closed";
}

TEST_F(AcceptFormTest, EscCancelsAndAssignsNothing) {
  set_text("NOM$", "Eva");
  ui_driver_wait_top("Datos");
  ui_driver_type("Ana");
  ui_driver_key(vk::escape, 0);
  Outcome out = run(kTwoFields);
  // Code 122 with exit class 3 is a cancelled form, as against 0 and 0 for a confirmed one.
  EXPECT_EQ(out.code, 122);
  EXPECT_EQ(out.exit_class, 3);
  EXPECT_EQ(var("NOM$"), "Eva");
}

TEST_F(AcceptFormTest, ClickingOkConfirmsFromAnyField) {
  ui_driver_wait_top("Datos");
  ui_driver_type("Ana");
  // No key leaves the field first, so the click itself must store the text still being edited.
  ui_driver_click_caption("Ok");
  Outcome out = run(kTwoFields);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.exit_class, 0);
  EXPECT_EQ(var("NOM$"), "Ana");
}

TEST_F(AcceptFormTest, TheCloseBoxConfirmsAfterEnterAndCancelsAfterTyping) {
  // Enter on the first field is enough for the close box to accept the form, even though the
  // second field was never visited. Typing without Enter leaves it a cancellation, and NOM$ keeps
  // Eva.
  struct Case {
    bool enter_first;
    ResultCode code;
    const char* name;
  } cases[] = {{true, 0, "Ana"}, {false, 122, "Eva"}};
  for (const Case& c : cases) {
    set_text("NOM$", "Eva");
    ui_driver_wait_top("Datos");
    ui_driver_type("Ana");
    if (c.enter_first) ui_driver_key(vk::enter, 0);
    ui_driver_close_active();
    Outcome out = run(kTwoFields);
    EXPECT_EQ(out.code, c.code) << c.enter_first;
    EXPECT_EQ(var("NOM$"), c.name) << c.enter_first;
  }
}

TEST_F(AcceptFormTest, KeysMoveBetweenFieldsBothWays) {
  // Down and Tab go forward, Up and Shift+Tab back; at the first field going back does nothing.
  ui_driver_wait_top("Datos");
  // The keys visit a, b, c, b, a. Typing replaces the old digit, so 4 overwrites the 2 in b and 5
  // overwrites the 1 in a, leaving 5, 4, 3. Had Up moved away from the first field, the digits
  // would land elsewhere.
  ui_driver_key(vk::up, 0);
  ui_driver_type("1");
  ui_driver_key(vk::down, 0);
  ui_driver_type("2");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("3");
  ui_driver_key(vk::up, 0);
  ui_driver_type("4");
  ui_driver_key(vk::tab, display_mod::shift);
  ui_driver_type("5");
  ui_driver_click_caption("Ok");
  Outcome out = run("'a':'A5':A$,'b':'A5':B$,'c':'A5':C$");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(var("A$"), "5");
  EXPECT_EQ(var("B$"), "4");
  EXPECT_EQ(var("C$"), "3");
}

TEST_F(AcceptFormTest, AlarmKeepsTheFieldUntilTheConditionHolds) {
  ui_driver_wait_top("Datos");
  // Zero fails P#>0, so Enter opens the box instead of moving on. After the box is answered, 12
  // replaces the 0 and passes, 3 goes into the quantity, and the last Enter confirms the form.
  ui_driver_type("0");
  ui_driver_key(vk::enter, 0);
  // The refusal is shown in a message box; the focus stays on the price.
  ui_driver_wait_top("Mensaje Informativo");
  ui_driver_key(vk::enter, 0);
  ui_driver_wait_top("Datos");
  ui_driver_type("12");
  ui_driver_key(vk::enter, 0);
  ui_driver_type("3");
  ui_driver_key(vk::enter, 0);
  // The condition reads the field through its screen variable (the screen-field resolver).
  Outcome out = run("'Precio:':'N8':P#,'Cantidad:':'N3':C# /FD$=\"_P#,_C#\":ALARM$=\"'El precio debe ser positivo'_P#>0\"");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(eval("P#"), "12");
  EXPECT_EQ(eval("C#"), "3");
}

TEST_F(AcceptFormTest, BoundsWrapFromTheLastFieldToTheFirstAndBack) {
  ui_driver_wait_top("Datos");
  // Digits 1 and 2 are both overwritten, by 3 in a and 4 in b, which is only possible if Tab and
  // Shift+Tab each wrapped.
  ui_driver_type("1");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("2");
  ui_driver_key(vk::tab, 0);  // past the last field of the range: back to the first
  ui_driver_type("3");
  ui_driver_key(vk::tab, display_mod::shift);  // before the first: to the last
  ui_driver_type("4");
  ui_driver_click_caption("Ok");
  Outcome out = run("'a':'A5':A$,'b':'A5':B$ /FD$=\"_A$,_B$\":BOUNDS$=\"_A$,_B$\"");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(var("A$"), "3");
  EXPECT_EQ(var("B$"), "4");
  EXPECT_TRUE(state_word_test(sysvar::scr_stat, 16));
}

TEST_F(AcceptFormTest, PasswordFieldsShowStarsAndStoreTheText) {
  ui_driver_wait_top("Datos");
  ui_driver_type("secreto");
  // The style has to be read while the form is open; run returns after the window is gone. A
  // missing control counts as false.
  ui_driver_call([](void* out) {
    WindowHandle edit = ui_get_item(ui_get_active(), 2000);
    *static_cast<bool*>(out) = edit && (ui_get_style(edit) & es::password);
  }, &password_);
  ui_driver_key(vk::enter, 0);
  Outcome out = run("'Clave:':'P10':K$");
  EXPECT_TRUE(password_) << "the field is a password edit";
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(var("K$"), "secreto");
}

TEST_F(AcceptFormTest, LogicalFieldsAreCheckBoxesWhenAsked) {
  // Must be set before the form is built, since it decides which kind of control the logical
  // fields get.
  state_word_flag(sysvar::aux_stat, 16, true);
  ui_driver_wait_top("Datos");
  ui_driver_click_id(2001);
  ui_driver_click_caption("Ok");
  Outcome out = run("'Uno:':'L1':L1$,'Dos:':'L1':L2$");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(var("L1$"), "") << "an untouched box stays unset";
  EXPECT_EQ(var("L2$"), "1");
}

TEST_F(AcceptFormTest, TheLastAcceptedValuesComeBack) {
  // No variable is named, so the values come back through the result text alone. The second run
  // can therefore show them only if the form remembered them itself, and Esc proves they were
  // there without any typing.
  const char* definition = "'Servidor:':'A30','Puerto:':'N5'";
  ui_driver_wait_top("Datos");
  ui_driver_type("caja1");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("631");
  ui_driver_key(vk::enter, 0);
  Outcome first = run(definition);
  EXPECT_EQ(first.values, "'caja1','631'");
  std::string server, port;
  ui_driver_wait_top("Datos");
  read_later(2000, &server);
  read_later(2001, &port);
  ui_driver_key(vk::escape, 0);
  Outcome second = run(definition);
  collect_reads();
  EXPECT_EQ(second.code, 122);
  EXPECT_EQ(server, "caja1");
  EXPECT_EQ(port, "631");
}

TEST_F(AcceptFormTest, ABuildThatFailsLeavesNoWindowAndTheCallerEnabled) {
  // No steps are queued because the broken definition of b never yields a form to receive them.
  // Codes from 128 up are errors, distinct from the 122 of a cancellation.
  std::int32_t windows = ui_window_count();
  Outcome out = run("'a':'A5':A$,'b':(");
  EXPECT_GE(out.code, 128);
  EXPECT_EQ(ui_window_count(), windows);
  EXPECT_EQ(current_form(), kNoForm);
}

TEST_F(AcceptFormTest, WithoutCollectAConfirmedFormStaysForTheCaller) {
  ui_driver_wait_top("Datos");
  ui_driver_type("Ana");
  ui_driver_key(vk::enter, 0);
  ui_driver_key(vk::enter, 0);
  StackMark mark = work_stack_mark();
  // Called directly instead of through run, because the field texts must be read while the form
  // still exists. With collect false the caller has to end it with close_form. Field numbers start
  // at 1, although control ids start at 2000.
  AcceptResult r = accept_form(sv("Datos"), sv(kTwoFields), false);
  EXPECT_EQ(r.code, 0);
  ASSERT_NE(current_form(), kNoForm);
  EXPECT_EQ(str(field_text(1)), "Ana");
  EXPECT_EQ(close_form(-1), 0);
  work_stack_release(mark);
}

TEST_F(AcceptFormTest, ASearchFormQuotesTextsAndReadsNumbersAsNumbers) {
  ui_driver_wait_top("Datos");
  ui_driver_type("Pan");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("1.5");
  ui_driver_key(vk::enter, 0);
  // The third part here ends in a comparison, which makes the field a search term. NOMBRE$ is text
  // and gets quotes, PRECIO# is numeric and goes in bare, and the terms are joined with &&.
  Outcome out = run("'Nombre:':'A20':NOMBRE$==,'Precio:':'A10':PRECIO#>=");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.condition, "NOMBRE$=='Pan'&&PRECIO#>=1.5");
}

TEST_F(AcceptFormTest, ASearchValueThatIsNoNumberIsRefusedAndKeepsTheFocus) {
  ui_driver_wait_top("Datos");
  // Numeric values enter the condition unquoted, so this text would change its structure. It must
  // be refused before the condition is built.
  ui_driver_type("1)||(1");
  ui_driver_key(vk::enter, 0);
  ui_driver_wait_top("Mensaje Informativo");
  ui_driver_key(vk::enter, 0);
  ui_driver_wait_top("Datos");
  // Runs after the box is closed and records where the focus came back to; the 7 then replaces the
  // refused text.
  ui_driver_call([](void* out) {
    WindowHandle focus = ui_get_focus();
    *static_cast<int*>(out) = focus ? ui_get_id(focus) : 0;
  }, &focused_);
  ui_driver_type("7");
  ui_driver_click_caption("Ok");
  Outcome out = run("'Precio:':'A10':PRECIO#>=");
  EXPECT_EQ(focused_, 2000);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.condition, "PRECIO#>=7");
}

TEST_F(AcceptFormTest, AComputedFieldFollowsTheFieldsItDependsOn) {
  std::string total;
  ui_driver_wait_top("Datos");
  ui_driver_type("4");
  ui_driver_key(vk::tab, 0);
  // Read after Tab, because leaving the quantity is what triggers the recalculation: 4 * 2 gives
  // 8. The empty first entry in ASSIGN$ leaves the quantity without an expression of its own.
  read_later(2001, &total);
  ui_driver_key(vk::escape, 0);
  run("'Cantidad:':'N4','Total:':'N8','Nota:':'A8' /FD$=\"_Q#,_T#,_N$\":ASSIGN$=\",_Q#*2\":UPDFIELDS$=\"_T#\":NOEDIT$=\"_T#\"");
  collect_reads();
  EXPECT_EQ(total, "8") << "leaving the quantity refreshed the total from its expression";
}

TEST_F(AcceptFormTest, FunctionAndPageKeysKeepTheFormAndCtrlEndConfirms) {
  // F2 shows the field again from its stored text; F3..F11, PgUp and PgDn are maintenance actions that a
  // plain form leaves alone; Ctrl+End confirms like the OK button and counts as confirmed.
  ui_driver_wait_top("Datos");
  ui_driver_type("Ana");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("xyz");
  // The text xyz was never stored, since the field was not left, so F2 brings back the empty
  // value.
  ui_driver_key(vk::f1 + 1, 0);  // back to the stored (empty) text
  ui_driver_expect_text(2001, "");
  ui_driver_type("uvw");
  // These are F3, F6, F11, PgUp and PgDn. The wait for Datos afterwards shows that none of them
  // opened a box or closed the form, and uvw must survive them.
  for (std::uint16_t key : {std::uint16_t(vk::f1 + 2), std::uint16_t(vk::f1 + 5), std::uint16_t(vk::f1 + 10), std::uint16_t(vk::prior),
                            std::uint16_t(vk::next)})
    ui_driver_key(key, 0);
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::end, display_mod::control);
  Outcome out = run(kTwoFields);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.exit_class, 0) << "Ctrl+End ends as a confirmation";
  EXPECT_EQ(var("NOM$"), "Ana");
  EXPECT_EQ(var("DIR$"), "uvw");
}

TEST_F(AcceptFormTest, OnConfirmAndOnCancelRunAtTheEnd) {
  ui_driver_wait_top("Datos");
  ui_driver_type("Ana");
  ui_driver_click_caption("Ok");
  Outcome out = run("'Nombre:':'A20':NOM$ /ON_CONFIRM$=\"'SCRBACK=TODO$'\":ON_CANCEL$=\"CANCEL%=1\"");
  EXPECT_EQ(out.code, 0);
  // The field is 20 characters wide, so Ana is followed by 17 blanks.
  EXPECT_EQ(var("TODO$"), "Ana                 ") << "SCRBACK hands over the whole current-values text";
  EXPECT_EQ(eval("CANCEL%"), "") << "a confirmed form does not run ON_CANCEL$";
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::escape, 0);
  // Counting up from an unset variable makes a repeat visible: a second run of ON_CANCEL$ would
  // leave 2.
  out = run("'Nombre:':'A20':NOM$ /ON_CANCEL$=\"CANCEL%=CANCEL%+1\"");
  EXPECT_EQ(out.code, 122);
  EXPECT_EQ(eval("CANCEL%"), "1") << "Esc runs ON_CANCEL$ once, not again for the close request";
}

TEST_F(AcceptFormTest, TheContinuationGetsTheExitClass) {
  // Static because the continuation is a lambda without captures. The start value 0xFFFF tells a
  // continuation that never ran from one that got a class.
  static std::uint16_t seen = 0xFFFF;
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::escape, 0);
  StackMark mark = work_stack_mark();
  std::uint16_t depth = env_count(32);
  ResultCode code = accept_form_then(sv("Datos"), sv(kTwoFields), [](std::uint16_t exit_class) -> ResultCode {
    seen = exit_class;
    return 77;
  });
  work_stack_release(mark);
  // The continuation's own result is returned, not the 122 of the cancelled form.
  EXPECT_EQ(code, 77);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(env_count(32), depth + 1) << "the definition is pushed for the continuation";
  // The pushed definition is still on group 32, so the test takes it off to restore the depth.
  env_pop(32);
}

TEST_F(AcceptFormTest, ScreenSizeGivesTheFormItsOwnGrid) {
  static GfxRect client{};
  std::string shown;
  ui_driver_wait_top("Datos");
  read_later(2000, &shown);
  static GfxRect ok{}, field{};
  // Rectangles are measured inside the open form and kept in statics, which the lambda can reach
  // without captures.
  ui_driver_call([](void*) {
    client = ui_get_client_rect(ui_get_active());
    ok = ui_get_window_rect(ui_get_item(ui_get_active(), 3100));
    field = ui_get_window_rect(ui_get_item(ui_get_active(), 2000));
  }, nullptr);
  ui_driver_type("7.5");
  ui_driver_key(vk::enter, 0);
  Outcome out = run("' ':'212'::0 /SCREENSIZE$='12,8'");
  collect_reads();
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.values, "'7.50'") << "the typed number is stored with the type's decimals";
  EXPECT_EQ(shown, "") << "a zero is stored and shown blank, as typed numbers are";
  // 12 columns and 8 rows of 10 x 19 cells, with the form's margins: 2 columns left, 1 row on top, and
  // below the 3 rows that the OK button needs at the height a finger can hit (44 pixels here).
  EXPECT_EQ(client.right - client.left, (12 + 2) * 10 + 2);
  // The expected client area is 142 by 230 pixels. Two rows of 19 would give the button only 38
  // pixels, short of 44, hence the third row.
  EXPECT_EQ(client.bottom - client.top, (8 + 1 + 3) * 19 + 2);
  EXPECT_GE(ok.bottom - ok.top, 44);
  EXPECT_GE(ok.top, field.bottom) << "the OK button stays below the fields";
  EXPECT_EQ(get_text_grid().columns, 80) << "the form's grid is switched off again";
}

TEST_F(AcceptFormTest, ASelectionWindowsReturnValueFillsTheCurrentField) {
  // What a selection window leaves on group 34: the new value's expression and the fields to refresh.
  ASSERT_EQ(open_form(sv("Datos"), sv("'a':'A8','b':'N4' /FD$=\"_A$,_B#\":ASSIGN$=\",FN#SLEN(_A$)\""), 0x40, 0, nullptr), 0);
  FormInstance* form = form_get(current_form());
  ASSERT_NE(form, nullptr);
  form->current_field = 1;
  // The part before the colon is evaluated to PANES for field 1, the current one. The part after
  // it names the field to refresh, whose expression then gives the length, 5.
  ASSERT_EQ(env_push(34, sv("'PAN'+'ES':_B#")), 0);
  EXPECT_EQ(default_form_action(action_code(action::focus_received, 0)), 0);
  EXPECT_EQ(env_count(34), 0) << "the entry is taken";
  StackMark mark = work_stack_mark();
  EXPECT_EQ(str(field_text(1)), "PANES");
  EXPECT_EQ(str(field_text(2)), "5") << "the listed field is refreshed from its expression";
  work_stack_release(mark);
  // The window is destroyed first and the form closed after it; the caller's window must be
  // enabled again at the end.
  ui_destroy_window(form->window);
  EXPECT_EQ(close_form(-1), 0);
  EXPECT_TRUE(ui_is_enabled(main_));
}

TEST_F(AcceptFormTest, TheExitHookAndTheKeyHandlerOfAForm) {
  static std::vector<int> seen;
  // A static list keeps its entries if the test is repeated in one process.
  seen.clear();
  ASSERT_EQ(open_form(sv("Datos"), sv(kTwoFields), 0x40, 0, nullptr), 0);
  FormInstance* form = form_get(current_form());
  WindowHandle window = form->window;
  // The key handler turns F5 (a maintenance action a plain form leaves alone) into Esc; the exit hook
  // sees the ending action and keeps the default close.
  ASSERT_EQ(set_form_action_handler(
                default_form_action,
                [](ActionCode code) -> ActionCode { return action_of(code) == action::maintenance && action_argument(code) != mant::ok_button ? action_code(action::cancel, 0) : 0; },
                [](ActionCode code) -> ResultCode {
                  seen.push_back(action_of(code));
                  return 24;
                }),
            0);
  ui_driver_wait_top("Datos");
  ui_driver_key(vk::f1 + 4, 0);
  // Handles the queued F5 and returns once the window is gone. The hook must have seen exactly one
  // action, the cancel that F5 was turned into.
  run_window_loop(window);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_FALSE(ui_is_window(window));
  EXPECT_EQ(seen, std::vector<int>({action::cancel}));
  EXPECT_EQ(state_word_get(sysvar::last_key), 15) << "the exit class stays the F5 that ended the form";
  close_form(-1);
}

TEST_F(AcceptFormTest, AlarmAlsoHoldsTheFieldAgainstAClickElsewhere) {
  ui_driver_wait_top("Datos");
  ui_driver_type("0");
  // The click aims at the quantity while the price still holds an invalid 0, so the check has to
  // work without Enter or Tab. This ALARM$ has no message text, yet the box still appears.
  ui_driver_click_id(2001);
  ui_driver_wait_top("Mensaje Informativo");
  ui_driver_key(vk::enter, 0);
  ui_driver_wait_top("Datos");
  ui_driver_call([](void* out) { *static_cast<int*>(out) = ui_get_focus() ? ui_get_id(ui_get_focus()) : 0; }, &focused_);
  // The 5 replaces the 0 in the price, Enter moves to the quantity, and Enter after the 2
  // confirms, giving '5','2'.
  ui_driver_type("5");
  ui_driver_key(vk::enter, 0);
  ui_driver_type("2");
  ui_driver_key(vk::enter, 0);
  Outcome out = run("'Precio:':'N8':P#,'Cantidad:':'N3':C# /FD$=\"_P#,_C#\":ALARM$=\"_P#>0\"");
  EXPECT_EQ(focused_, 2000) << "the focus went back to the price";
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.values, "'5','2'");
}

TEST_F(AcceptFormTest, ARefusedSearchValueKeepsItsFieldAgainstAClick) {
  ui_driver_wait_top("Datos");
  // The semicolon makes this no number, so the click on the name field is answered with the box
  // and the focus returns to the price.
  ui_driver_type("1;9");
  ui_driver_click_id(2001);
  ui_driver_wait_top("Mensaje Informativo");
  ui_driver_key(vk::enter, 0);
  ui_driver_wait_top("Datos");
  ui_driver_call([](void* out) { *static_cast<int*>(out) = ui_get_focus() ? ui_get_id(ui_get_focus()) : 0; }, &focused_);
  ui_driver_type("9");
  // With 9 accepted, Tab reaches the name field. The terms of the condition follow the order of
  // the fields, not the order in which they were accepted.
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Pan");
  ui_driver_key(vk::enter, 0);
  Outcome out = run("'Precio:':'A10':PRECIO#>=,'Nombre:':'A10':NOMBRE$==");
  EXPECT_EQ(focused_, 2000);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.condition, "PRECIO#>=9&&NOMBRE$=='Pan'");
}

}  // namespace
