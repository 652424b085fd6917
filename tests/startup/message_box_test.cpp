// Message boxes on the headless display, driven by the test driver as a person would.
#include <string>

#include "message_fixture.h"
#include "platform/display/display.h"
#include "platform/ui/ui.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"

namespace {

// Starts the window system on a headless 800 by 600 display. A box call does not return until the
// box is answered, so each test queues its driver steps first and then opens the box.
class MessageBoxTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    UiConfig config{};
    config.display = DisplayKind::headless;
    config.width = 800;
    config.height = 600;
    ASSERT_TRUE(ui_init(config));
  }
  void TearDown() override {
    // The failure text is checked before the reset, which would clear it. The main window is
    // forgotten before the window system goes, so no later box gets a stale owner.
    EXPECT_STREQ(ui_driver_failure(), "");
    ui_driver_reset();
    message_box_set_main_window(0);
    ui_shutdown();
    MessageTest::TearDown();
  }
};

// What the test saw of the box on top: its caption, icon kind and owner.
struct Seen {
  std::string caption;
  // Stays '?' when the sampled colours match none of the three icons.
  char icon = '?';
  WindowHandle owner = 0;
};

// Reads one pixel of the shared screen buffer, so the window must be on top at that point. The
// stride is in bytes and a pixel takes 4, so dividing by 4 gives the pixels per row.
std::uint32_t pixel_of(WindowHandle window, std::int32_t x, std::int32_t y) {
  GfxPoint point = ui_client_to_screen(window, GfxPoint{x, y});
  return display_pixels()[point.y * (display_stride() / 4) + point.x];
}

// The icon sits at client (20, 20)-(52, 52): a red disc (stop), a blue disc (information) or a
// yellow triangle (exclamation). One point inside the disc, one inside the triangle but off the disc.
char icon_kind(WindowHandle box) {
  auto red = [](std::uint32_t p) { return (p >> 16) & 0xFF; };
  auto green = [](std::uint32_t p) { return (p >> 8) & 0xFF; };
  auto blue = [](std::uint32_t p) { return p & 0xFF; };
  // The disc has its centre at (36, 36) and a radius of 16. This point is 12 to the left, inside
  // it; the next one is about 17 away, outside the disc but within the foot of the triangle.
  std::uint32_t disc = pixel_of(box, 24, 36);
  std::uint32_t triangle = pixel_of(box, 26, 50);
  if (red(disc) > 180 && green(disc) < 80 && blue(disc) < 80) return 's';
  if (blue(disc) > 180 && red(disc) < 80) return 'i';
  // Yellow is strong red and green with little blue. This test comes last because it uses the
  // other sample point, after both discs are ruled out.
  if (red(triangle) > 200 && green(triangle) > 140 && blue(triangle) < 60) return 'e';
  return '?';
}

// Runs as a driver step while the box is still open, which is the only time its caption, icon and
// owner can be read. The context is a Seen local to the test, which outlives the box.
void look(void* context) {
  Seen* seen = static_cast<Seen*>(context);
  WindowHandle box = ui_get_active();
  char buffer[256] = {};
  ui_get_text(box, buffer, sizeof buffer);
  seen->caption = buffer;
  seen->icon = icon_kind(box);
  seen->owner = ui_get_owner(box);
}

TEST_F(MessageBoxTest, CodeMessageOfAWarning) {
  report_error(0, sv("detalle"), 0);
  Seen seen;
  // The steps run in this order: wait for the caption, look, then click. The click closes the box,
  // so looking after it would find another window or none.
  ui_driver_wait_top("Mensaje Informativo");
  ui_driver_call(look, &seen);
  ui_driver_click_caption("Aceptar");
  EXPECT_EQ(show_code_message(rc::cancelled), 0);
  EXPECT_EQ(seen.caption, "Mensaje Informativo");
  EXPECT_EQ(seen.icon, 'e');
  // Showing the message also uses up the detail, so it cannot turn up behind a later, unrelated
  // error.
  EXPECT_EQ(str(error_detail_text()), "");
  // Nothing is left in the queue, so the box really went through all three steps.
  EXPECT_EQ(ui_driver_pending(), 0);
}

TEST_F(MessageBoxTest, CodeMessageOfAnError) {
  record_error(1, origin::streams, rc::file_not_found, rc::file_not_found);
  report_error(rc::file_not_found, sv("TPDICC.DAT"), 0);
  Seen seen;
  ui_driver_wait_top("Alerta de Mensaje Fatal");
  ui_driver_call(look, &seen);
  // Enter answers the box from the keyboard, without a click on a button.
  ui_driver_key(vk::enter, 0);
  EXPECT_EQ(show_code_message(rc::file_not_found), 0);
  EXPECT_EQ(seen.caption, "Alerta de Mensaje Fatal");
  EXPECT_EQ(seen.icon, 's');
  EXPECT_EQ(str(error_detail_text()), "");
}

// One box: its kind, what should be seen, the button to press and the answer expected, which is a
// letter or 3 for cancel.
struct AnswerCase {
  std::uint16_t kind;
  const char* caption;  // default caption of the kind
  char icon;
  const char* button;
  std::uint16_t answer;
};

// Kinds with several buttons appear more than once, with a different button each time.
// retry_cancel has the stop icon but shares its caption with exclamation, so neither can be worked
// out from the other.
TEST_F(MessageBoxTest, KindsCaptionsIconsAndAnswers) {
  const AnswerCase cases[] = {
      {box_kind::information, "Solicitud de Informaci\xF3n", 'i', "Aceptar", 'S'},
      {box_kind::exclamation, "Mensaje Informativo", 'e', "Aceptar", 'S'},
      {box_kind::ok_cancel, "Solicitud de Informaci\xF3n", 'i', "Aceptar", 'S'},
      {box_kind::ok_cancel, "Solicitud de Informaci\xF3n", 'i', "Cancelar", 3},
      {box_kind::stop, "Alerta de Mensaje Fatal", 's', "Aceptar", 'S'},
      {box_kind::retry_cancel, "Mensaje Informativo", 's', "Reintentar", 'S'},
      {box_kind::retry_cancel, "Mensaje Informativo", 's', "Cancelar", 3},
      {box_kind::yes_no, "Solicitud de Informaci\xF3n", 'i', "S\xED", 'S'},
      {box_kind::yes_no, "Solicitud de Informaci\xF3n", 'i', "No", 'N'},
      {box_kind::yes_no_cancel, "Solicitud de Informaci\xF3n", 'i', "No", 'N'},
      {box_kind::yes_no_cancel, "Solicitud de Informaci\xF3n", 'i', "Cancelar", 3},
  };
  for (const AnswerCase& c : cases) {
    // Fresh for each case, so a look that never ran cannot pass with the values of the previous
    // box.
    Seen seen;
    ui_driver_wait_top(c.caption);
    ui_driver_call(look, &seen);
    ui_driver_click_caption(c.button);
    // The empty caption makes the box use the default of its kind, the one the driver waits for.
    EXPECT_EQ(message_box(sv("Texto"), sv(""), c.kind), c.answer) << c.kind << " " << c.button;
    EXPECT_EQ(seen.caption, c.caption) << c.kind;
    EXPECT_EQ(seen.icon, c.icon) << c.kind;
    ASSERT_STREQ(ui_driver_failure(), "") << c.kind << " " << c.button;
  }
}

TEST_F(MessageBoxTest, GivenCaptionAndOwner) {
  WindowHandle main = ui_create_window(0, "STATIC", "Principal", ws::overlapped | ws::visible, 0, 0, 400, 300, 0, 0,
                                       nullptr);
  ASSERT_NE(main, 0);
  message_box_set_main_window(main);
  Seen seen;
  ui_driver_wait_top("Mi titulo");
  ui_driver_call(look, &seen);
  ui_driver_click_caption("Aceptar");
  EXPECT_EQ(show_message(sv("Mi titulo"), sv("Hola")), 0);
  EXPECT_EQ(seen.owner, main);
  // A modal box disables its owner while it is open, so the main window has to be enabled again
  // once the box has closed.
  EXPECT_TRUE(ui_is_enabled(main));
  ui_destroy_window(main);
}

TEST_F(MessageBoxTest, Questions) {
  ui_driver_click_caption("S\xED");
  EXPECT_EQ(ask_yes_no(sv("\xBF" "Seguro?")), 1);
  ui_driver_click_caption("No");
  EXPECT_EQ(ask_yes_no(sv("\xBF" "Seguro?")), 0);
  // Returns the answer it receives, so the result of ask_yes_no_event shows what the callback was
  // given. Without a callback, as in the last call, yes gives a plain 1.
  QuestionCallback callback = [](std::uint16_t answer) -> ResultCode { return answer; };
  ui_driver_click_caption("S\xED");
  EXPECT_EQ(ask_yes_no_event(sv("Pregunta"), sv("Caja"), callback), kAnswerYes);
  ui_driver_click_caption("No");
  EXPECT_EQ(ask_yes_no_event(sv("Pregunta"), sv("Caja"), callback), kAnswerNo);
  ui_driver_click_caption("S\xED");
  EXPECT_EQ(ask_yes_no_event(sv("Pregunta"), sv(""), nullptr), 1);
}

// Three messages work together: 0014 gives the caption, 0131 the button text and 0011 the answer
// letter. ask_yes_no still gives 1, because it judges the answer by the loaded letters and not by
// a fixed 'S'.
TEST_F(MessageBoxTest, AnswerLettersOfALanguageFile) {
  write("QZ_LANG_EN.MSJ", "0011 Yy,Nn\r\n0014 Question\r\n0131 OK,Cancel,Abort,Retry,Ignore,Yes,No\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("EN")), 0);
  ui_driver_wait_top("Question");
  ui_driver_click_caption("Yes");
  EXPECT_EQ(message_box(sv("?"), sv(""), box_kind::yes_no), 'Y');
  ui_driver_click_caption("Yes");
  EXPECT_EQ(ask_yes_no(sv("?")), 1);
}

// The button captions come from message 0131 of a language file, item by item (by answer id); an
// item the file leaves empty keeps its Spanish caption.
TEST_F(MessageBoxTest, ButtonCaptionsOfALanguageFile) {
  // The second item is empty, so cancel keeps "Cancelar". The literal is split after \xE9 because
  // the following "e" is a hexadecimal digit and would become part of the escape.
  write("QZ_LANG_FR.MSJ", "0131 Valider,,Abandonner,R\xE9" "essayer,Ignorer,Oui,Non\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("FR")), 0);
  struct Case {
    std::uint16_t kind;
    const char* button;
    std::uint16_t answer;
  } cases[] = {{box_kind::information, "Valider", 'S'}, {box_kind::ok_cancel, "Cancelar", 3},
               {box_kind::retry_cancel, "R\xE9" "essayer", 'S'}, {box_kind::yes_no, "Oui", 'S'},
               {box_kind::yes_no_cancel, "Non", 'N'}};
  for (const Case& c : cases) {
    ui_driver_click_caption(c.button);
    // The file has no message 0011, so the translated buttons still answer with the built-in
    // letters 'S' and 'N'.
    EXPECT_EQ(message_box(sv("?"), sv("Titre"), c.kind), c.answer) << c.button;
    ASSERT_STREQ(ui_driver_failure(), "") << c.button;
  }
}

TEST_F(MessageBoxTest, HookedBoxesAndTheUnhookedCodeMessage) {
  HookFunction hook = [] {};
  ui_driver_click_caption("Aceptar");
  message_box_with_hook(sv("x"), sv(""), box_kind::information, hook);
  // The hook stays registered after its box has closed; the unhooked message below is what removes
  // it.
  EXPECT_EQ(hook_get(kMessageBoxHook), hook);
  ui_driver_click_caption("Aceptar");
  show_code_message_unhooked(rc::cancelled);
  EXPECT_EQ(hook_get(kMessageBoxHook), nullptr);
}

// box_kind::count is the first number past the valid kinds. No driver step is queued, so a box
// that did open would have nobody to answer it.
TEST_F(MessageBoxTest, UnknownKindShowsNothing) {
  EXPECT_EQ(message_box(sv("x"), sv(""), box_kind::count), 0);
  EXPECT_EQ(ui_get_active(), 0);
}

// Builds on MessageTest directly, so ui_init never runs and there is no window system to show a
// box.
class MessageBoxWithoutWindowsTest : public MessageTest {};

TEST_F(MessageBoxWithoutWindowsTest, NoWindowSystemAnswersZero) {
  EXPECT_EQ(message_box(sv("x"), sv(""), box_kind::yes_no), 0);
  EXPECT_EQ(ask_yes_no(sv("x")), 0);
  // With no box to answer, the callback is still called and receives kAnswerNo, so the caller's
  // action takes the path for no.
  EXPECT_EQ(ask_yes_no_event(sv("x"), sv(""), [](std::uint16_t a) -> ResultCode { return a; }), kAnswerNo);
}

}  // namespace
