#include "runtime/mant/font_file.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/mant/option_stack.h"

const char kFontFileName[] = "QZFONT.PPN";

FontSpec parse_font_description(StringValue description) {
  std::int16_t height = text_to_int(list_item(description, ';', 1));
  std::int16_t width = text_to_int(list_item(description, ';', 2));
  std::uint16_t weight = text_find_text(list_item(description, ';', 3), sv("BOLD"), true) != kNotFound ? 700 : 400;
  StringValue face = text_trim(list_item(description, ';', 4), trim::both);
  return font_spec_make(height, width, weight, face);
}

ResultCode load_font_file() {
  std::uint16_t lines = load_parameter_block(sv(kFontFileName), 0, 0);
  if (lines == 0xFFFF) return rc::nothing;
  StackMark mark = work_stack_mark();
  // The option text lies in the store: work on a copy of its first item.
  ResultCode code = work_stack_push(list_item(current_option_text(), ':', 1));
  if (code == 0) {
    FontSpec font = parse_font_description(work_stack_top());
    // A full stack keeps its fonts; that is no failure of the file.
    push_screen_font(font.height, font.width, font.weight, string_value_from_text(font.face));
  }
  work_stack_release(mark);
  drop_parameter_block();
  return code;
}
