#include "runtime/expr/mask_format.h"

#include <array>
#include <cstring>
#include <string_view>

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/locale_format.h"
#include "runtime/startup/environment_store.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_number_placeholder(char c) { return c == '#' || c == '0'; }
bool is_text_placeholder(char c) { return c == '\\' || c == '?'; }
bool is_placeholder(char c) { return is_number_placeholder(c) || is_text_placeholder(c); }

std::uint16_t first_placeholder_at(StringValue mask) {
  for (std::uint16_t i = 0; i < mask.length; ++i)
    if (is_placeholder(mask.pointer[i])) return i;
  return 0xFFFF;
}

// Where a mask's number places lie: the first placeholder, the numeric part [start, end] (start
// 0xFFFF: none), its point (-1: none) and the number places before and after the point.
struct MaskLayout {
  std::uint16_t first_at;
  std::uint16_t start;
  std::uint16_t end;
  std::int32_t point;
  std::uint16_t integer_positions;
  std::uint16_t decimals;
};

MaskLayout analyse_mask(const char* mask, std::uint16_t length) {
  MaskLayout layout{first_placeholder_at(StringValue{mask, length}), 0xFFFF, 0, -1, 0, 0};
  for (std::uint16_t i = 0; i < length; ++i) {
    if (!is_number_placeholder(mask[i])) continue;
    if (layout.start == 0xFFFF) layout.start = i;
    layout.end = i;
  }
  if (layout.start == 0xFFFF) return layout;
  for (std::uint16_t i = layout.start; i <= layout.end; ++i) {
    if (mask[i] == '.') {
      layout.point = i;
      break;
    }
  }
  const std::uint16_t integer_end = layout.point < 0 ? static_cast<std::uint16_t>(layout.end + 1) : static_cast<std::uint16_t>(layout.point);
  for (std::uint16_t i = layout.start; i < integer_end; ++i) layout.integer_positions += is_number_placeholder(mask[i]);
  if (layout.point >= 0) {
    for (std::uint16_t i = static_cast<std::uint16_t>(layout.point + 1); i <= layout.end; ++i) layout.decimals += is_number_placeholder(mask[i]);
  }
  return layout;
}

bool has_variable_decimals(StringValue mask) {
  for (std::uint16_t i = 0; i + 2 < mask.length; ++i)
    if (mask.pointer[i] == ',' && mask.pointer[i + 1] == '.' && is_digit(mask.pointer[i + 2])) return true;
  return false;
}

// The layouts of the masks used last.
//
// Owns: up to kKeptLayouts masks of at most kKeptMaskLength bytes with their layouts, replaced in
// turn. A layout follows from the mask's bytes alone, so a kept one is right whenever the bytes are
// the same; masks with variable decimals (",.N"), whose places follow the settings, are never
// kept. Nothing here fails: a mask that is not kept is analysed where it is used.
constexpr std::size_t kKeptLayouts = 4;
constexpr std::uint16_t kKeptMaskLength = 32;

struct KeptLayout {
  std::uint16_t length;  // 0: free
  char bytes[kKeptMaskLength];
  MaskLayout layout;
};

KeptLayout g_layouts[kKeptLayouts];
std::size_t g_next_layout = 0;

// The kept layout of a mask without variable decimals, analysed and kept when new; null for a
// mask that is not kept (empty, long, or with variable decimals).
const MaskLayout* kept_layout(StringValue mask) {
  if (mask.length == 0 || mask.length > kKeptMaskLength) return nullptr;
  for (const KeptLayout& kept : g_layouts) {
    if (kept.length == mask.length && std::memcmp(kept.bytes, mask.pointer, mask.length) == 0) return &kept.layout;
  }
  if (has_variable_decimals(mask)) return nullptr;
  KeptLayout& kept = g_layouts[g_next_layout];
  g_next_layout = (g_next_layout + 1) % kKeptLayouts;
  kept.length = mask.length;
  std::memcpy(kept.bytes, mask.pointer, mask.length);
  kept.layout = analyse_mask(mask.pointer, mask.length);
  return &kept.layout;
}

bool looks_numeric(StringValue value) {
  static const char allowed[] = ".-1234567890,D \t";
  static const auto table = [] {
    std::array<bool, 256> t{};
    for (const char c : std::string_view(allowed, sizeof allowed - 1)) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  for (std::uint16_t i = 0; i < value.length; ++i)
    if (!table[static_cast<unsigned char>(value.pointer[i])]) return false;
  return true;
}

// A scratch copy of a text on the work stack (the caller releases it).
char* scratch_copy(StringValue text, ResultCode* code) {
  *code = work_stack_alloc(text.length, 0xFF);
  if (*code) return nullptr;
  char* out = const_cast<char*>(work_stack_top().pointer);
  if (text.length) std::memcpy(out, text.pointer, text.length);
  return out;
}

StringValue text_rules(StringValue mask, StringValue value) {
  StackMark mark = work_stack_mark();
  std::uint16_t first_at = first_placeholder_at(mask);
  bool has_text = false;
  for (std::uint16_t i = 0; i < mask.length; ++i) has_text |= is_text_placeholder(mask.pointer[i]);
  // Without a text placeholder there is nowhere to put the value, and the mask itself is the
  // result.
  if (first_at == 0xFFFF || !has_text) return work_stack_return(mark, mask);
  char first = mask.pointer[first_at];
  ResultCode code = 0;
  char* out = scratch_copy(mask, &code);
  if (!out) return string_value_error(code);
  // A backslash, a run of spaces and another backslash: all of it stands for text positions.
  for (std::uint16_t i = 0; i < mask.length; ++i) {
    if (out[i] != '\\') continue;
    std::uint16_t j = static_cast<std::uint16_t>(i + 1);
    while (j < mask.length && out[j] == ' ') ++j;
    if (j > i + 1 && j < mask.length && out[j] == '\\')
      for (std::uint16_t k = static_cast<std::uint16_t>(i + 1); k < j; ++k) out[k] = '\\';
  }
  std::uint16_t taken = 0;
  for (std::uint16_t i = 0; i < mask.length; ++i) {
    char c = out[i];
    if (c == '\\' || (c == '?' && first == '\\')) {
      out[i] = taken < value.length ? value.pointer[taken] : ' ';
      ++taken;
    } else if (c == '?') {
      out[i] = i < value.length ? value.pointer[i] : ' ';
    }
  }
  return work_stack_return(mark, StringValue{out, mask.length});
}

// The digits of a value: integer and fraction digits, and the sign.
struct Digits {
  char* integer;  // scratch space, most significant first
  std::uint16_t integer_count;
  char* fraction;
  std::uint16_t fraction_count;
  bool negative;
  // Set once a digit is seen. It separates an empty value, shown as blanks in "#" places, from a
  // real zero.
  bool any;
};

// Rounds the fraction to keep digits, half away from zero (a carry may add an integer digit).
void round_digits(Digits* d, std::uint16_t keep) {
  if (d->fraction_count <= keep) return;
  // Only the first dropped digit decides. Keeping one decimal of "9.96", the 6 rounds up, the
  // carry turns both nines to 0 and a new leading 1 gives "10.0".
  bool up = d->fraction[keep] >= '5';
  d->fraction_count = keep;
  if (!up) return;
  for (std::int32_t i = keep - 1; i >= 0; --i) {
    if (d->fraction[i] == '9') {
      d->fraction[i] = '0';
    } else {
      ++d->fraction[i];
      return;
    }
  }
  for (std::int32_t i = d->integer_count - 1; i >= 0; --i) {
    if (d->integer[i] == '9') {
      d->integer[i] = '0';
    } else {
      ++d->integer[i];
      return;
    }
  }
  // All nines: one more leading digit (the scratch space has room for it in front).
  --d->integer;
  d->integer[0] = '1';
  ++d->integer_count;
}

// kept: the mask's kept layout when the caller has it already.
StringValue numeric_rules(StringValue mask_in, StringValue value, char decimal, char thousands,
                          const MaskLayout* kept = nullptr) {
  StackMark mark = work_stack_mark();
  if (!kept) kept = kept_layout(mask_in);
  StringValue mask = kept ? mask_in : mask_variable_decimals(mask_in);
  if (ResultCode code = string_value_code(mask)) return string_value_error(code);
  value = text_trim(value, trim::both);
  std::int32_t last_digit = -1;
  for (std::uint16_t i = 0; i < value.length; ++i)
    if (is_digit(value.pointer[i])) last_digit = i;
  value.length = static_cast<std::uint16_t>(last_digit + 1);

  // Digits of the value, with one spare byte in front of the integer digits for a carry.
  // The fraction may be padded up to the mask's length.
  std::uint32_t scratch = 2u * value.length + mask.length + 2u;
  if (scratch > 0xFFFF) return work_stack_return(mark, string_value_error(rc::string_too_long));
  // The result is written into a copy of the mask that is the first entry above mark (a mask
  // with variable decimals is one already), the digits into space above it.
  ResultCode code = 0;
  char* out = nullptr;
  if (work_stack_mark() == mark + 1 && work_stack_top().pointer == mask.pointer) {
    out = const_cast<char*>(mask.pointer);
  } else {
    out = scratch_copy(mask, &code);
    if (!out) return string_value_error(code);
  }
  const StackMark result_mark = work_stack_mark();
  // Every digit place is written before it is read: the space needs no clearing.
  code = work_stack_alloc(static_cast<std::uint16_t>(scratch), 0xFF);
  if (code) return string_value_error(code);
  char* space = const_cast<char*>(work_stack_top().pointer);
  Digits d{space + 1, 0, space + value.length + 2, 0, false, false};
  bool in_fraction = false;
  for (std::uint16_t i = 0; i < value.length; ++i) {
    char c = value.pointer[i];
    if (i == 0 && c == '-') d.negative = true;
    if (c == '.') in_fraction = true;
    if (!is_digit(c)) continue;
    d.any = true;
    if (in_fraction)
      d.fraction[d.fraction_count++] = c;
    else
      d.integer[d.integer_count++] = c;
  }

  const MaskLayout layout = kept ? *kept : analyse_mask(out, mask.length);
  const std::uint16_t start = layout.start, end = layout.end;  // the numeric part: [start, end]
  if (start == 0xFFFF) return work_stack_return(mark, mask);
  std::int32_t point = layout.point;
  auto count_positions = [&](std::uint16_t from, std::uint16_t to) {
    std::uint16_t n = 0;
    for (std::uint16_t i = from; i < to; ++i) n += is_number_placeholder(out[i]);
    return n;
  };
  std::uint16_t integer_positions = layout.integer_positions;
  std::uint16_t integer_chars = static_cast<std::uint16_t>(d.integer_count + (d.negative ? 1 : 0));
  const bool widened = integer_chars > integer_positions && point >= 0;
  if (widened) {
    // Widen: grouping commas give way, then the point moves right one place per missing character.
    for (std::uint16_t i = start; i < end; ++i)
      if (out[i] == ',') out[i] = out[i + 1];
    integer_positions = count_positions(start, static_cast<std::uint16_t>(point));
    std::uint16_t missing = static_cast<std::uint16_t>(integer_chars - integer_positions);
    while (missing-- && point >= 0) {
      if (point < end) {
        out[point] = out[point + 1];
        out[point + 1] = '.';
        ++point;
      }
      if (point == end) {  // no decimals left: the point becomes one more integer place
        out[point] = point > start ? out[point - 1] : '#';
        point = -1;
      }
    }
  }
  // Widening changes the places: they are counted again.
  std::uint16_t decimals = !widened    ? layout.decimals
                           : point < 0 ? 0
                                       : count_positions(static_cast<std::uint16_t>(point + 1), end + 1);
  if (d.any) {
    round_digits(&d, decimals);
    while (d.fraction_count < decimals) d.fraction[d.fraction_count++] = '0';
  }

  // Fill from the right.
  if (point >= 0) {
    std::int32_t next = decimals - 1;
    for (std::uint16_t i = end; i > point; --i) {
      if (!is_number_placeholder(out[i])) continue;
      out[i] = d.any && next >= 0 ? d.fraction[next--] : (out[i] == '#' ? ' ' : '0');
    }
    out[point] = (!d.any && point > start && out[point - 1] == '#') ? ' ' : decimal;
  }
  std::int32_t remaining = d.integer_count;
  std::int32_t leftmost = -1;
  std::int32_t nearest_place = -1;
  for (std::int32_t i = (point < 0 ? end : point - 1); i >= start; --i) {
    char c = out[i];
    if (is_number_placeholder(c)) {
      if (nearest_place < 0) nearest_place = i;
      if (remaining > 0) {
        out[i] = d.integer[--remaining];
        leftmost = i;
      } else if (c == '#') {
        out[i] = ' ';
      }
    } else if (c == ',') {
      if (remaining > 0)
        out[i] = thousands;
      else if (i > 0 && out[i - 1] == '#')
        out[i] = ' ';
      else
        out[i] = thousands;
    }
  }
  if (d.any && d.integer_count == 0 && point >= 0 && nearest_place >= 0) {
    out[nearest_place] = '0';
    leftmost = nearest_place;
  }
  if (d.negative && d.any && leftmost > start) out[leftmost - 1] = '-';
  if (result_mark != mark + 1) return work_stack_return(mark, StringValue{out, mask.length});
  work_stack_release(result_mark);
  return work_stack_top();
}

}  // namespace

StringValue format_mask(StringValue mask, StringValue value, std::uint16_t option) {
  if (string_value_code(mask)) return mask;
  if (string_value_code(value)) return value;
  if (option == mask_option::machine) return numeric_rules(mask, value, '.', ',');
  if (option == mask_option::text) return text_rules(mask, value);
  const MaskLayout* kept = kept_layout(mask);
  std::uint16_t first_at = kept ? kept->first_at : first_placeholder_at(mask);
  if (first_at != 0xFFFF && is_number_placeholder(mask.pointer[first_at]) && looks_numeric(value)) {
    const StringValue locale = locale_format();  // decimal and thousands separators
    return numeric_rules(mask, value, locale.pointer[0], locale.pointer[1], kept);
  }
  return text_rules(mask, value);
}

StringValue default_mask(char type, std::uint16_t width, bool machine) {
  char fill = (type == 'N' || (type >= '1' && type <= '9')) ? '#' : '\\';
  StringValue mask = work_stack_fill(width, static_cast<std::uint8_t>(fill));
  if (string_value_code(mask)) return mask;
  if (type >= '1' && type <= '9') {
    // The digit is the number of decimals, plus one for the point: type "2" in width 8 gives
    // "#####.##". When they do not fit the width, the mask has no point.
    std::uint16_t places = static_cast<std::uint16_t>(type - '0' + 1);
    if (places <= width) const_cast<char*>(mask.pointer)[width - places] = machine ? '.' : locale_decimal_separator();
  }
  return mask;
}

StringValue mask_from_spec(StringValue spec) {
  if (string_value_code(spec)) return spec;
  StackMark mark = work_stack_mark();
  if (!spec.length) return work_stack_return(mark, spec);
  char first = spec.pointer[0];
  if (first == '\\' || first == '#' || first == '0') return work_stack_return(mark, mask_variable_decimals(spec));
  // The rest of the specification is the width: "A5" gives five backslashes, and "28" is type "2"
  // in width 8.
  std::int16_t width = text_to_int(StringValue{spec.pointer + 1, static_cast<std::uint16_t>(spec.length - 1)});
  if (width < 0) width = 0;
  return work_stack_return(mark, default_mask(first, static_cast<std::uint16_t>(width), true));
}

StringValue mask_variable_decimals(StringValue mask) {
  if (string_value_code(mask)) return mask;
  std::int32_t comma = -1;
  for (std::uint16_t i = 0; i + 2 < mask.length; ++i)
    if (mask.pointer[i] == ',' && mask.pointer[i + 1] == '.' && is_digit(mask.pointer[i + 2])) {
      comma = i;
      break;
    }
  if (comma < 0) return mask;
  StackMark mark = work_stack_mark();
  std::uint16_t end = static_cast<std::uint16_t>(comma + 2);
  std::int32_t n = 0;
  // A run of digits longer than any mask saturates instead of overflowing.
  for (; end < mask.length && is_digit(mask.pointer[end]); ++end)
    if (n < 100000) n = n * 10 + (mask.pointer[end] - '0');
  StringValue parameters = env_ready() ? env_read(env::settings, env::maskparms) : sv("");
  std::int32_t decimals = n;
  // With a parameter list, n is a zero-based index into it and the item there is the number of
  // decimals. Without one, n itself is that number.
  if (parameters.length) decimals = list_item_int(parameters, ',', static_cast<std::uint16_t>(n + 1 > 0xFFFF ? 0 : n + 1));
  if (decimals < 0) decimals = 0;
  std::uint16_t first_at = first_placeholder_at(mask);
  // With no placeholder left of the comma, the rewrite starts at the comma and so leaves the text
  // before it alone.
  if (first_at > comma) first_at = static_cast<std::uint16_t>(comma);
  char before = comma > 0 ? mask.pointer[comma - 1] : '#';
  if (!is_placeholder(before)) before = '#';
  char first = is_placeholder(mask.pointer[first_at]) ? mask.pointer[first_at] : before;
  bool grouped = false;
  for (std::int32_t i = first_at; i < comma; ++i) grouped |= mask.pointer[i] == ',';
  ResultCode code = 0;
  char* out = scratch_copy(mask, &code);
  if (!out) return string_value_error(code);
  // The rewrite runs from the last digit of n back to first_at, so the mask keeps its length. With
  // two decimals "#,##0,.2" becomes "#,##0.00": the character before the marker fills the decimals
  // and the units place, the first one fills the rest.
  std::int32_t at = end - 1;
  for (std::int32_t k = 0; k < decimals && at >= first_at; ++k) out[at--] = before;
  if (decimals > 0 && at >= first_at) out[at--] = '.';
  std::int32_t left = 0;  // places written left of the point
  while (at >= first_at) {
    ++left;
    if (left == 1)
      out[at] = before;
    else if (grouped && left % 4 == 0 && at > first_at)
      out[at] = ',';
    else
      out[at] = first;
    --at;
  }
  return work_stack_return(mark, StringValue{out, mask.length});
}
