/*
 * Prints one template line as a row of pieces separated by bars. For each piece write_line_fields
 * picks a value from the line's expression or the record's field of the same number, and
 * field_text formats it with the piece as its mask, after picture_mask has fixed the decimals. A
 * piece without a value is printed as it stands. Values may also be added to numbered totals.
 * Temporary texts lie on the work stack and are released after each piece is written.
 */
#include "runtime/output/print_fields.h"

#include <string>
#include <string_view>

#include "runtime/core/number_text.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/mask_format.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/output_channel.h"
#include "runtime/output/print_template.h"
#include "runtime/output/raw_codes.h"

namespace {

bool is_picture_digit(char c) { return c == '#' || (c >= '0' && c <= '9'); }
bool is_placeholder(char c) { return c == '#' || c == '0' || c == '\\' || c == '?'; }

// A ",.###" picture rewritten to d decimals, keeping its width (as the ",.n" masks are).
std::string hash_picture(std::string mask, std::size_t comma, std::size_t end, int decimals) {
  std::size_t first = 0;
  while (first < comma && !is_placeholder(mask[first])) ++first;
  // The character before the comma fills the decimals and the last whole digit, so with two
  // decimals ##0,.## becomes ###0.00.
  const char before = comma > 0 && is_placeholder(mask[comma - 1]) ? mask[comma - 1] : '#';
  const char lead = first < comma ? mask[first] : before;
  bool grouped = false;
  for (std::size_t i = first; i < comma; ++i) grouped |= mask[i] == ',';
  long at = static_cast<long>(end) - 1;
  const long low = static_cast<long>(first);
  // Works from the right end and stops at the first placeholder, so the width never changes, even
  // with more decimals than there is room for.
  for (int k = 0; k < decimals && at >= low; ++k) mask[static_cast<std::size_t>(at--)] = before;
  if (decimals > 0 && at >= low) mask[static_cast<std::size_t>(at--)] = '.';
  int left = 0;
  // Each fourth place from the point becomes a comma if the picture had one, but not the leftmost
  // place. With two decimals ###,###,.## becomes ####,###.##.
  while (at >= low) {
    ++left;
    char c = lead;
    if (left == 1)
      c = before;
    else if (grouped && left % 4 == 0 && at > low)
      c = ',';
    mask[static_cast<std::size_t>(at--)] = c;
  }
  return mask;
}

// The accumulator n gets value added (the global number array of the expression language).
ResultCode add_to_total(std::int32_t n, StringValue value) {
  const StackMark mark = work_stack_mark();
  const std::int64_t number = number_parse(value);
  const StringValue amount = number_format(number, static_cast<std::int16_t>(state_word_get(sysvar::precis)));
  // The 0 before the amount turns a minus sign into a subtraction: -3.00 for total 5 gives
  // _#(5)=_#(5)+(0-3.00).
  const std::string statement = "_#(" + std::to_string(n) + ")=_#(" + std::to_string(n) + ")+(0" +
                                std::string(sv_view(amount)) + ")";
  const ResultCode code = expression_execute(sv(statement));
  work_stack_release(mark);
  return code;
}

}  // namespace

StringValue picture_mask(StringValue piece) {
  const std::string_view text = sv_view(piece);
  const std::size_t comma = text.find(",.");
  // Only a hash sign after the comma and point asks for a rewrite; other masks go back unchanged.
  if (comma == std::string_view::npos || comma + 2 >= text.size() || text[comma + 2] != '#')
    return work_stack_return(work_stack_mark(), piece);
  std::size_t end = comma + 2;
  while (end < text.size() && is_picture_digit(text[end])) ++end;
  std::int16_t decimals = state_word_get(sysvar::dx);
  if (decimals <= 0) decimals = state_word_get(sysvar::precis);
  const std::string mask = hash_picture(std::string(text), comma, end, decimals);
  return work_stack_return(work_stack_mark(), sv(mask));
}

StringValue field_text(StringValue piece, StringValue value) {
  const StackMark mark = work_stack_mark();
  bool empty = true;
  for (std::uint16_t i = 0; i < value.length && empty; ++i) empty = value.pointer[i] == ' ';
  // A blank value prints as blanks of the piece's width and skips the mask, so an empty field does
  // not show up as a zero.
  if (empty) return work_stack_return(mark, work_stack_fill(piece.length, ' '));
  const StringValue mask = picture_mask(piece);
  if (!mask.pointer) return work_stack_return(mark, mask);
  return work_stack_return(mark, format_mask(mask, value, mask_option::automatic));
}

ResultCode write_line_fields(OutputChannel* channel, const TemplateLine& line, std::uint16_t record_file) {
  // A line without a marker is written whole, so bars in it are printed and not taken as
  // separators.
  if (!line.marker) return write_channel(channel, sv(line.literal));
  bool found = false;
  const std::string_view base_text = template_switch(line, "TOTALBASE%", &found);
  const std::int32_t total_base = found ? text_to_int(sv(base_text)) : 0;
  std::string_view rest = line.literal;
  ResultCode result = 0;
  for (std::uint16_t i = 1; !result; ++i) {
    const std::size_t bar = rest.find('|');
    const std::string_view piece = rest.substr(0, bar);
    if (i == 1 && channel->row == 1) {
      // A template may change the page length and width through the device variables.
      channel->lines_per_page = static_cast<std::uint16_t>(state_word_get(sysvar::dev_hig));
      channel->width = static_cast<std::uint16_t>(state_word_get(sysvar::dev_wid));
    }
    // The blank takes the place of the bar, so a piece printed at its own width keeps its column:
    // ab|cd prints as ab cd.
    if (i > 1) result = write_channel(channel, sv(" "));
    const std::string_view expression = template_list_item(line.expressions, i);
    const StackMark mark = work_stack_mark();
    if (is_raw_code_variable(sv(expression))) {
      // A drawer or cut code goes to the printer as it is.
      const StringValue bytes = variable_read_value(sv(expression));
      // The raw bytes replace the piece, so its picture is not printed. An error value is skipped
      // without ending the line.
      if (!result) result = string_value_code(bytes) ? 0 : write_channel_raw(channel, bytes);
      work_stack_release(mark);
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
      continue;
    }
    StringValue value = sv("");
    bool literal = false;
    if (!expression.empty()) {
      value = expression_text(sv(expression));
    } else if (record_file && file_definition(record_file) && i <= file_definition(record_file)->field_count) {
      value = read_field(record_file, i, record_half::working);
    } else {
      literal = true;
    }
    StringValue text = sv(piece);
    ResultCode field_code = string_value_code(value);
    if (!literal && !field_code) {
      text = field_text(sv(piece), value);
      field_code = string_value_code(text);
      // A value that cannot be formatted shows its picture instead. The text is written first, and
      // only then does a code of 128 or more end the line.
      if (field_code) text = sv(piece);
      // Totals are numbered by piece: a TOTALBASE% of 10 adds the third piece to total 12. A base
      // of 0 or less adds nothing.
      if (!field_code && total_base > 0) field_code = add_to_total(total_base + i - 1, value);
    }
    if (!result) result = write_channel(channel, text);
    work_stack_release(mark);
    if (!result && field_code >= 128) result = field_code;
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return result;
}
