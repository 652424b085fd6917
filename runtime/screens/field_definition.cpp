/*
 * Turns definition text into field records with grid positions. split_definition cuts off the
 * options, for_each_item walks the field list, and parse_field_item reads one item's label, mask
 * and target. In the ordinary layout parse_field_list goes over the items twice, since the longest
 * label must be known before any input column can be set. Labels are evaluated on the work stack,
 * so the functions that need them take a mark first and give it up when the text is used or
 * returned.
 */
#include "runtime/screens/field_definition.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/startup/message_catalogue.h"

namespace {

// Where an item's position keywords start (0xFFFF: none) and the numbers they give (0: none).
struct ItemPosition {
  // Starts as the item's length, so an item without keywords is text to its end.
  std::uint16_t text_end;
  std::uint16_t row;
  std::uint16_t column;
};

// Matches bytes exactly, including case, and gives the first hit. The sum i + n is wider than 16
// bits, so it can't wrap, and a text shorter than the search string never enters the loop.
std::uint16_t find_text(StringValue text, const char* what) {
  std::size_t n = std::strlen(what);
  for (std::uint16_t i = 0; i + n <= text.length; ++i)
    if (std::memcmp(text.pointer + i, what, n) == 0) return i;
  return 0xFFFF;
}

// Five characters are skipped per keyword: its four plus one separator, whatever that is. In
// "A:B/ROW=5/COL=12" the keywords sit at offsets 3 and 9, so the numbers are read from 8 and 14
// and text_end is 3.
ItemPosition item_position(StringValue item) {
  ItemPosition p{item.length, 0, 0};
  const char* keywords[2] = {"/ROW", "/COL"};
  for (int k = 0; k < 2; ++k) {
    std::uint16_t at = find_text(item, keywords[k]);
    if (at == 0xFFFF) continue;
    // Keeping the smaller offset lets the two keywords come in either order.
    if (at < p.text_end) p.text_end = at;
    std::uint16_t start = static_cast<std::uint16_t>(at + 5);
    // A keyword at the very end has no number behind it and counts as 0, as does a negative
    // number.
    std::int16_t number = start < item.length ? text_to_int(string_value_slice(item, static_cast<std::int16_t>(start), 6)) : 0;
    std::uint16_t value = number > 0 ? static_cast<std::uint16_t>(number) : 0;
    (k == 0 ? p.row : p.column) = value;
  }
  return p;
}

// The result points into the item's own bytes, so it lives only as long as they do.
StringValue item_text(StringValue item) {
  ItemPosition p = item_position(item);
  return StringValue{item.pointer, p.text_end};
}

// An item's first part (its label) split into its position prefix «{row,column}» and the label expression behind the last "}".
void split_label_part(StringValue part, std::uint16_t* row, std::uint16_t* column, StringValue* label) {
  *row = 0;
  *column = 0;
  *label = part;
  // Only a part that begins with "{" has a prefix ("NAME{file}" is a field reference, not a position).
  if (!part.length || part.pointer[0] != '{') return;
  // The numbers are read up to the first "}" and the label starts behind the last. In
  // "{3,10}'Name'" both are offset 5, which gives row 3, column 10 and the label 'Name'.
  std::uint16_t first = 0xFFFF, last = 0xFFFF;
  for (std::uint16_t i = 0; i < part.length; ++i)
    if (part.pointer[i] == '}') {
      if (first == 0xFFFF) first = i;
      last = i;
    }
  // A brace that is never closed leaves the whole part as the label, without a position.
  if (first == 0xFFFF) return;
  StringValue prefix{part.pointer, first};
  if (prefix.length && prefix.pointer[0] == '{') prefix = StringValue{prefix.pointer + 1, static_cast<std::uint16_t>(prefix.length - 1)};
  std::int16_t r = list_item_int(prefix, ',', 1);
  std::int16_t c = list_item_int(prefix, ',', 2);
  *row = r > 0 ? static_cast<std::uint16_t>(r) : 0;
  *column = c > 0 ? static_cast<std::uint16_t>(c) : 0;
  *label = StringValue{part.pointer + last + 1, static_cast<std::uint16_t>(part.length - last - 1)};
}

// The comparison caption of message 0080 for the operator behind a dictionary field reference.
std::uint16_t caption_item(std::uint16_t comparison, std::uint16_t field_number) {
  switch (comparison) {
    case op::greater: return 1;
    case op::less: return 2;
    case op::equal: return 3;
    case op::greater_equal: return 4;
    case op::less_equal: return 5;
    case op::not_equal: return 6;
    // Without a comparison operator, field 1 gets the greater-or-equal caption and field 2 the
    // less-or-equal one, like the two ends of a range; other fields get none.
    default: return field_number == 1 ? 4 : field_number == 2 ? 5 : 0;
  }
}

// A label expression that is a dictionary field reference: the field's name and the caption; else the
// evaluated text.
StringValue evaluate_label(StringValue expression, std::uint16_t field_number) {
  StringValue trimmed = text_trim(expression, trim::both);
  if (trimmed.length == 0) return work_stack_fill(0, ' ');
  char first = trimmed.pointer[0];
  // A text that opens with a quote is a literal, so a "}" inside it must not start a dictionary
  // lookup.
  if (first != '\'' && first != '"') {
    std::uint16_t brace = 0xFFFF;
    for (std::uint16_t i = 0; i < trimmed.length; ++i)
      if (trimmed.pointer[i] == '}') brace = i;
    if (brace != 0xFFFF) {
      StackMark mark = work_stack_mark();
      // The reference is the text up to the last "}", while the operator is taken from the first
      // token of the whole expression, because it stands behind the brace.
      FieldReference ref = field_reference(StringValue{trimmed.pointer, static_cast<std::uint16_t>(brace + 1)});
      if (ref.code == 0) {
        ExpressionToken token = expression_first_token(trimmed);
        std::uint16_t item = caption_item(token.op, field_number);
        StringValue caption = item ? list_item(message_text(sv("0080")), ',', item) : sv("");
        StringValue name = field_name(ref.file, ref.field);
        StringValue text = string_value_format(512, "%.*s%.*s:", name.length, name.pointer, caption.length, caption.pointer);
        return work_stack_return(mark, text);
      }
      // The lookup failed, so its temporaries go and the text is evaluated as an ordinary
      // expression.
      work_stack_release(mark);
    }
  }
  return expression_text(trimmed);
}

// The items of a field list: "," outside quotes and outside a «{row,column}» prefix separates them.
// Calls back with each item in order; stops when the callback answers false.
template <typename F>
void for_each_item(StringValue list, F&& function) {
  // An error value or an empty list has no items at all, whereas "A," has two, the second of them
  // empty.
  if (string_value_code(list) || list.length == 0) return;
  std::uint16_t start = 0, depth = 0;
  char quote = 0;
  std::uint16_t n = 0;
  for (std::uint16_t i = 0; i <= list.length; ++i) {
    // An imaginary comma behind the last character closes the final item, even when a quote or
    // brace is still open there.
    char c = i < list.length ? list.pointer[i] : ',';
    // Only the character that opened a quote closes it; braces and commas in between are plain
    // text. So "{2,5}'A,B':A3,X:N4" gives two items, not four.
    if (i < list.length && quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (i < list.length && (c == '\'' || c == '"')) {
      quote = c;
      continue;
    }
    if (c == '{') ++depth;
    else if (c == '}' && depth) --depth;
    else if (c == ',' && (depth == 0 || i == list.length)) {
      if (!function(++n, StringValue{list.pointer + start, static_cast<std::uint16_t>(i - start)})) return;
      start = static_cast<std::uint16_t>(i + 1);
      depth = 0;
    }
  }
}

StringValue raw_item(StringValue list, std::uint16_t n) {
  // A number past the last item gives an empty text at the list's end; an error value is handed
  // back as it is.
  StringValue found{list.pointer ? list.pointer + list.length : nullptr, 0};
  if (string_value_code(list)) return list;
  for_each_item(list, [&](std::uint16_t at, StringValue item) {
    if (at != n) return true;
    found = item;
    return false;
  });
  return found;
}

}  // namespace

std::uint16_t field_item_count(StringValue field_list) {
  std::uint16_t count = 0;
  for_each_item(field_list, [&](std::uint16_t, StringValue) {
    ++count;
    return true;
  });
  return count;
}

DefinitionParts split_definition(StringValue definition) {
  DefinitionParts parts{definition, StringValue{definition.pointer ? definition.pointer + definition.length : nullptr, 0}};
  if (string_value_code(definition)) return DefinitionParts{definition, definition};
  // The first " /" ends the fields, so "A:B /X" gives "A:B" and "X". Position keywords must
  // therefore follow their item without a space, or they would begin the options.
  std::uint16_t slash = find_text(definition, " /");
  if (slash != 0xFFFF) {
    parts.fields = StringValue{definition.pointer, slash};
    parts.options = StringValue{definition.pointer + slash + 2, static_cast<std::uint16_t>(definition.length - slash - 2)};
  }
  // The colon is looked for in the options too, so one there also stops the ";" replacement.
  bool has_colon = std::memchr(definition.pointer, ':', definition.length) != nullptr;
  bool has_semicolon = std::memchr(parts.fields.pointer, ';', parts.fields.length) != nullptr;
  // If the push fails, the fields keep their semicolons. Otherwise the replacement is made in the
  // work-stack text, and the caller's definition stays unchanged.
  if (!has_colon && has_semicolon && work_stack_push(parts.fields) == 0) {
    StringValue copy = work_stack_top();
    char* bytes = const_cast<char*>(copy.pointer);
    for (std::uint16_t i = 0; i < copy.length; ++i)
      if (bytes[i] == ';') bytes[i] = ':';
    parts.fields = copy;
  }
  return parts;
}

StringValue field_item(StringValue field_list, std::uint16_t n) { return item_text(raw_item(field_list, n)); }

// Takes items with or without position keywords, since stripping them a second time changes
// nothing.
StringValue field_item_part(StringValue item, std::uint16_t p) { return list_item(item_text(item), ':', p); }

std::uint16_t field_item_part_count(StringValue item) {
  std::uint16_t n = list_count(item_text(item), ':');
  // Even an empty item counts as one part, which sends it down the dictionary field path.
  if (n == 0) n = 1;
  return n > 5 ? 5 : n;
}

// Both outputs get the same number and either pointer may be null. Type 'D' with width 10 gives 8,
// type 'A' with width 10 gives 10.
void field_widths(char type, std::uint16_t width, std::uint16_t* display_width, std::uint16_t* input_length) {
  std::uint16_t shown = width;
  if (type == 'D' && shown > 8) shown = 8;
  if (type == 'V') shown = width;
  if (display_width) *display_width = shown;
  if (input_length) *input_length = shown;
}

// The zero test is needed because strchr also finds the string's terminator.
bool field_type_right_aligned(char type) { return type && std::strchr("NL123456789", type) != nullptr; }

// The last test takes in '0' and punctuation such as '#', but neither a zero byte nor a space.
bool field_type_numeric(char type) { return type == 'N' || (type >= '1' && type <= '9') || (type && type < 'A' && type != ' '); }

StringValue field_label(StringValue field_list, std::uint16_t n) {
  StringValue item = field_item(field_list, n);
  if (field_item_part_count(item) == 1) {
    // A dictionary field item: the field's name as its label.
    StringValue name = text_trim(field_item_part(item, 1), trim::both);
    StackMark mark = work_stack_mark();
    bool braces = std::memchr(name.pointer, '{', name.length) != nullptr;
    // A bare name gets empty braces, NAME becoming "NAME{}", to give it the form of a field
    // reference. If it can't be resolved, the name itself with a colon is the label.
    StringValue reference = braces ? name : string_value_format(300, "%.*s{}", name.length, name.pointer);
    FieldReference ref = field_reference(reference);
    StringValue label = ref.code == 0 ? string_value_format(300, "%.*s:", field_name(ref.file, ref.field).length,
                                                            field_name(ref.file, ref.field).pointer)
                                      : string_value_format(300, "%.*s:", name.length, name.pointer);
    return work_stack_return(mark, label);
  }
  std::uint16_t row = 0, column = 0;
  StringValue expression;
  split_label_part(field_item_part(item, 1), &row, &column, &expression);
  return evaluate_label(expression, n);
}

StringValue screen_key(StringValue field_list) {
  StackMark mark = work_stack_mark();
  std::uint16_t count = field_item_count(field_list);
  // Three fields give 8 / 3 = 2 characters each and a key of at most 6. With more than eight
  // fields each gives one, and the loop stops at 8.
  std::uint16_t each = count ? static_cast<std::uint16_t>(8 / count) : 8;
  if (each < 1) each = 1;
  char key[64];
  std::uint16_t length = 0;
  for (std::uint16_t n = 1; n <= count && length < 8; ++n) {
    StackMark inner = work_stack_mark();
    StringValue label = field_label(field_list, n);
    // A label that fails to evaluate adds nothing to the key. The others are copied into the local
    // array before their work-stack text is released.
    if (!string_value_code(label)) {
      for (std::uint16_t i = 0; i < label.length && i < each && length < sizeof key; ++i) key[length++] = label.pointer[i];
    }
    work_stack_release(inner);
  }
  return work_stack_return(mark, StringValue{key, length});
}

// Positions are settled in layers: defaults first, then the "{row,column}" prefix, then the /ROW
// and /COL keywords, so a later source overrides an earlier one.
ResultCode parse_field_item(StringValue item, std::uint16_t field_number, std::uint16_t label_column, FieldRecord* out) {
  StackMark mark = work_stack_mark();
  *out = FieldRecord{};
  ItemPosition position = item_position(item);
  StringValue text{item.pointer, position.text_end};
  std::uint16_t parts = field_item_part_count(text);
  // By default fields stand one per row, in list order, with their labels at column 1.
  out->row = field_number;
  out->column = label_column ? label_column : 1;
  out->label_column = 1;
  out->type = 'A';
  ResultCode status = 0;
  if (parts == 1) {
    StringValue name = text_trim(list_item(text, ':', 1), trim::both);
    bool braces = std::memchr(name.pointer, '{', name.length) != nullptr;
    StringValue reference = braces ? name : string_value_format(300, "%.*s{}", name.length, name.pointer);
    FieldReference ref = field_reference(reference);
    if (ref.code == 0) {
      out->file = static_cast<std::uint8_t>(ref.file);
      out->file_field = ref.field;
      out->flags |= field_flag::bound;
      out->type = field_type(ref.file, ref.field);
      std::uint16_t width = field_width(ref.file, ref.field);
      field_widths(out->type, width, &out->display_width, &out->input_length);
    } else if (ref.code != rc::file_out_of_bounds) {
      // A file out of bounds is not an error here: the record stays unbound, with type 'A' and
      // zero widths.
      status = ref.code;
    }
  } else {
    std::uint16_t row = 0, column = 0;
    StringValue label_expression;
    split_label_part(list_item(text, ':', 1), &row, &column, &label_expression);
    // The prefix counts only if it gives a row; a column alone is ignored. The label is evaluated
    // because the input starts right behind it: column 10 and a 5-character label put the input at
    // 15.
    if (row) {
      StringValue label = evaluate_label(label_expression, field_number);
      std::uint16_t label_length = string_value_code(label) ? 0 : label.length;
      out->row = row;
      out->label_column = column ? column : 1;
      out->column = static_cast<std::uint16_t>(out->label_column + label_length);
    }
    // The mask is itself an expression. Its value's first character is the type and the rest the
    // width, so A10 is type 'A', width 10.
    StringValue mask = expression_text(list_item(text, ':', 2));
    if (string_value_code(mask)) {
      status = string_value_code(mask);
    } else {
      mask = text_trim(mask, trim::both);
      if (mask.length == 0) {
        status = rc::bad_data;
      } else {
        out->type = mask.pointer[0];
        std::int16_t width = text_to_int(StringValue{mask.pointer + 1, static_cast<std::uint16_t>(mask.length - 1)});
        if (width < 0) width = 0;
        field_widths(out->type, static_cast<std::uint16_t>(width), &out->display_width, &out->input_length);
      }
    }
    // The target is only checked, not assigned: its first token must be readable and have an
    // operand. An empty target is allowed.
    if (status == 0 && parts >= 3) {
      StringValue target = text_trim(list_item(text, ':', 3), trim::both);
      if (target.length) {
        ExpressionToken token = expression_first_token(target);
        if (token.code >= 128) status = token.code;
        else if (token.operand_length == 0) status = rc::syntax_error;
      }
    }
  }
  // Each keyword works on its own. /COL moves the input field but leaves label_column where it
  // was.
  if (position.row) out->row = position.row;
  if (position.column) out->column = position.column;
  out->length = out->input_length;
  out->status = status;
  // The record received only numbers and a type letter from these texts, so they can be released.
  work_stack_release(mark);
  return status;
}

ResultCode parse_field_list(StringValue field_list, std::uint16_t flags, FieldRecord* out, std::uint16_t capacity,
                            std::uint16_t* count) {
  *count = 0;
  if (string_value_code(field_list)) return string_value_code(field_list);
  std::uint16_t items = field_item_count(field_list);
  // Checked before the first write, so a list that is too long leaves the records untouched.
  if (items > capacity) return rc::out_of_bounds;
  bool stepped = flags & kSteppedLayout;
  // The label column width: the longest evaluated label, at least 1.
  std::uint16_t widest = 1;
  // This pass only measures, so that fields without a position of their own share one input
  // column. Labels that fail are skipped.
  if (!stepped) {
    for (std::uint16_t n = 1; n <= items; ++n) {
      StackMark mark = work_stack_mark();
      StringValue label = field_label(field_list, n);
      if (!string_value_code(label) && label.length > widest) widest = label.length;
      work_stack_release(mark);
    }
  }
  std::uint16_t next_column = 1;
  for (std::uint16_t n = 1; n <= items; ++n) {
    FieldRecord* record = &out[n - 1];
    // The raw item is passed because field_item would already have cut off the /ROW and /COL
    // keywords.
    ResultCode status = parse_field_item(raw_item(field_list, n), n, widest, record);
    if (status == 0 && !stepped) {
      StackMark mark = work_stack_mark();
      StringValue label = field_label(field_list, n);
      record->label_length = string_value_code(label) ? 0 : label.length;
      work_stack_release(mark);
    }
    if (stepped) {
      // The running column replaces any column the item gave. Lengths 5 and 3 put the fields at
      // columns 1 and 7, one blank apart.
      record->label_column = 0;
      record->label_length = 0;
      record->column = next_column;
      next_column = static_cast<std::uint16_t>(next_column + record->length + 1);
    }
    *count = n;
    // Tested after the count is set, so the failing record is included and its status can be read.
    if (status) return status;
  }
  return 0;
}
