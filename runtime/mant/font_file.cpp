#include "runtime/mant/font_file.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/mant/option_stack.h"

const char kFontFileName[] = "QZFONT.PPN";

namespace {

FontPushFunction g_push = nullptr;
FontFileFont g_font{};
bool g_have_font = false;

}  // namespace

void set_font_push_function(FontPushFunction function) { g_push = function; }

FontFileFont parse_font_description(StringValue description) {
  FontFileFont font{};
  font.height = text_to_int(list_item(description, ';', 1));
  font.width = text_to_int(list_item(description, ';', 2));
  font.weight = text_find_text(list_item(description, ';', 3), sv("BOLD"), true) != kNotFound ? 700 : 400;
  StringValue face = text_trim(list_item(description, ';', 4), trim::both);
  if (face.pointer && face.length < sizeof font.face) std::memcpy(font.face, face.pointer, face.length);
  return font;
}

ResultCode load_font_file() {
  std::uint16_t lines = load_parameter_block(sv(kFontFileName), 0, 0);
  if (lines == 0xFFFF) return rc::nothing;
  StackMark mark = work_stack_mark();
  ResultCode code = work_stack_push(list_item(current_option_text(), ':', 1));
  if (code == 0) {
    g_font = parse_font_description(work_stack_top());
    g_have_font = true;
    if (g_push) g_push(g_font.height, g_font.width, g_font.weight, string_value_from_text(g_font.face));
  }
  work_stack_release(mark);
  drop_parameter_block();
  return code;
}

bool font_file_font(FontFileFont* out) {
  if (!g_have_font) return false;
  if (out) *out = g_font;
  return true;
}

void font_file_reset() {
  g_font = FontFileFont{};
  g_have_font = false;
}
