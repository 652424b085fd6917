#include "runtime/startup/message_box.h"

#include <cstdio>
#include <string>

#include "platform/text/encoding.h"
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_window.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/message_catalogue.h"

namespace {
struct BoxKind {
  std::uint16_t style;
  const char* caption;
};
constexpr BoxKind kKinds[box_kind::count] = {
    {mb::icon_information | mb::ok, "0014"},          {mb::icon_exclamation | mb::ok, "0012"},
    {mb::icon_information | mb::ok_cancel, "0014"},   {mb::icon_stop | mb::ok, "0013"},
    {mb::icon_stop | mb::retry_cancel, "0012"},       {mb::icon_information | mb::yes_no, "0014"},
    {mb::icon_information | mb::yes_no_cancel, "0014"},
};

WindowHandle g_main_window = 0;

// Captions of the buttons by answer id 1 to 7 (OK, Cancel, Abort, Retry, Ignore, Yes, No): message 0131,
// with its Spanish text behind the number, so that a language file can replace them like any text.
constexpr char kButtonCaptions[] = "0131 Aceptar,Cancelar,Anular,Reintentar,Omitir,S\xED,No";

// First letter of item (1 yes, 2 no) of the answer letters, message 0011; 0 when it is empty.
std::uint16_t first_answer_letter(std::uint16_t item) {
  StackMark mark = work_stack_mark();
  StringValue letters = list_item(message_text(sv("0011")), ',', item);
  std::uint16_t letter = letters.length ? static_cast<std::uint8_t>(letters.pointer[0]) : 0;
  work_stack_release(mark);
  return letter;
}
}  // namespace

// Gives the window system the captions of the current language; an item the language file leaves
// empty keeps its Spanish caption.
void message_box_install_captions() {
  StackMark mark = work_stack_mark();
  StringValue captions = message_text(sv(kButtonCaptions));
  StringValue defaults = sv(kButtonCaptions + 5);
  for (std::uint16_t id = 1; id <= 7; ++id) {
    StringValue item = string_value_code(captions) ? StringValue{nullptr, 0} : list_item(captions, ',', id);
    if (item.pointer == nullptr || item.length == 0) item = list_item(defaults, ',', id);
    std::string caption(sv_view(item));
    ui_set_answer_caption(id, caption.c_str());
  }
  work_stack_release(mark);
}

std::int32_t message_box_show(StringValue text, StringValue caption, std::uint32_t style, bool owned) {
  if (!ui_is_initialised()) {
    // No window system yet (start-up, command-line tools): the message still reaches the user.
    std::string line = text_cp1252_to_utf8_string(sv_view(caption)) + ": " + text_cp1252_to_utf8_string(sv_view(text));
    std::fprintf(stderr, "%s\n", line.c_str());
    return 0;
  }
  WindowHandle owner = owned && g_main_window != 0 && ui_is_window(g_main_window) ? g_main_window : 0;
  // Without a main window, input made before the box (a stray key or click) must not answer it.
  if (owned && owner == 0) ui_flush_queue();
  // Zero-terminated copies kept off the work stack, so that a box can be shown when it is full.
  std::string text_copy(sv_view(text));
  std::string caption_copy(sv_view(caption));
  message_box_install_captions();
  return ui_message_box(owner, text_copy.c_str(), caption_copy.c_str(), style);
}

void message_box_set_main_window(WindowHandle window) { g_main_window = window; }
WindowHandle message_box_main_window() { return g_main_window; }

std::uint16_t message_box_style(std::uint16_t kind) { return kind < box_kind::count ? kKinds[kind].style : 0; }

const char* message_box_default_caption(std::uint16_t kind) {
  return kind < box_kind::count ? kKinds[kind].caption : "";
}

std::uint16_t message_box_answer(std::uint16_t button) {
  switch (button) {
    case answer::ok:
    case answer::retry:
    case answer::yes:
      return first_answer_letter(1);
    case answer::no:
      return first_answer_letter(2);
    case answer::cancel:
    case answer::abort:
    case answer::ignore:
      return kBoxAnswerCancel;
    default:
      return 0;
  }
}

std::uint16_t message_box(StringValue text, StringValue caption, std::uint16_t kind) {
  if (kind >= box_kind::count || string_value_code(text) != 0) return 0;
  StackMark mark = work_stack_mark();
  if (caption.pointer == nullptr || caption.length == 0) caption = message_text(sv(kKinds[kind].caption));
  std::int32_t button = message_box_show(text, caption, kKinds[kind].style, true);
  std::uint16_t answer = button > 0 ? message_box_answer(static_cast<std::uint16_t>(button)) : 0;
  work_stack_release(mark);
  return answer;
}

ResultCode show_message(StringValue caption, StringValue text) {
  message_box(text, caption, box_kind::information);
  return 0;
}

std::uint16_t message_box_with_hook(StringValue text, StringValue caption, std::uint16_t kind, HookFunction hook) {
  hook_set(hook, kMessageBoxHook);
  return message_box(text, caption, kind);
}
