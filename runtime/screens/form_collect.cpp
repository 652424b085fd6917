// Collecting the values of a confirmed form: the assignments, the list of quoted values (kept as the
// last accepted values of the definition) and the search condition. A value typed for a numeric operand
// of a comparison never becomes expression code: it is read as a number and the number's own text goes
// into the condition; anything else is refused with 126.
#include <cstring>

#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/expr/locale_format.h"

namespace {

// The comparison codes are tested as one range, so greater through not_equal must stay contiguous
// and hold nothing but the six codes that operator_text spells out. A code added inside the range
// without a case there would be written into the condition as an empty operator.
bool is_comparison(std::uint16_t op) { return op >= op::greater && op <= op::not_equal; }

const char* operator_text(std::uint16_t op) {
  switch (op) {
    case op::greater: return ">";
    case op::less: return "<";
    case op::equal: return "==";
    case op::greater_equal: return ">=";
    case op::less_equal: return "<=";
    case op::not_equal: return "<>";
    default: return "";
  }
}

// Whether the operand of a comparison target holds numbers: a numeric data field, or a number or
// integer variable.
bool numeric_operand(StringValue operand) {
  // A brace marks the operand as a data field reference; anything else is looked up as a variable.
  // Only the yes or no leaves this branch, so whatever the lookup put on the work stack is
  // released first.
  if (std::memchr(operand.pointer, '{', operand.length)) {
    StackMark mark = work_stack_mark();
    FieldReference ref = field_reference(operand);
    bool numeric = ref.code == 0 && field_type_numeric(field_type(ref.file, ref.field));
    work_stack_release(mark);
    return numeric;
  }
  std::uint16_t kind = variable_kind(operand);
  return kind == var_kind::number || kind == var_kind::integer;
}

}  // namespace

// Rebuilds the typed text character by character in the machine form, converts it and formats the
// result again, so the caller gets the text of a number and not what was typed. With a decimal
// comma in the locale, " -12,5 " is trimmed and becomes "-12.5" in the buffer before conversion. A
// refusal comes back as an error value, to be tested with string_value_code.
StringValue search_number_text(StringValue typed) {
  StringValue text = text_trim(typed, trim::both);
  // Strictly: an optional sign, digits, and at most one decimal point (the machine "." or the locale's).
  char locale_decimal = locale_decimal_separator();
  // Digits are taken only while length is below 30, and one point may still follow, so at most 31
  // characters are written.
  char buffer[40];
  std::uint16_t length = 0, digits = 0;
  bool point = false;
  for (std::uint16_t i = 0; i < text.length; ++i) {
    char c = text.pointer[i];
    // The sign counts only as the first character after trimming: "5-" and "--5" are refused, and
    // so is a leading "+".
    if (c == '-' && i == 0) {
      buffer[length++] = c;
    } else if (c >= '0' && c <= '9' && length < 30) {
      buffer[length++] = c;
      ++digits;
    } else if ((c == '.' || c == locale_decimal) && !point) {
      // Either separator is stored as ".", and a second one of either kind is refused. Thousands
      // separators therefore do not pass: "1.234,5" fails at the comma.
      point = true;
      buffer[length++] = '.';
    } else {
      return string_value_error(rc::bad_data);
    }
  }
  // Catches an empty text, "-" and ".", which get through the loop without a digit.
  if (!digits) return string_value_error(rc::bad_data);
  StackMark mark = work_stack_mark();
  ResultCode code = text_to_kind(var_kind::number, StringValue{buffer, length});
  if (code) return work_stack_return(mark, string_value_error(rc::bad_data));
  std::int64_t number = number_from_top();
  return work_stack_return(mark, number_format(number, number_precision()));
}

// Lets check_field_on_leave test a value by the same conversion that collect_form_values uses
// later. A field without a comparison on a numeric operand passes with 0; otherwise the code of
// search_number_text is the answer and its text is dropped.
ResultCode search_value_check(std::uint16_t n, StringValue typed) {
  ScreenRecord* screen = screen_record_get(current_screen());
  if (!screen) return 0;
  StringValue item = field_item(split_definition(screen->definition).fields, n);
  if (field_item_part_count(item) < 3) return 0;
  StringValue target = text_trim(field_item_part(item, 3), trim::both);
  if (!target.length) return 0;
  ExpressionToken token = expression_first_token(target);
  StringValue operand = expression_operand(&token);
  if (!is_comparison(token.op) || !numeric_operand(operand)) return 0;
  // A blank entry passes because collect_form_values adds no condition for it.
  if (!text_trim(typed, trim::both).length) return 0;
  StackMark mark = work_stack_mark();
  ResultCode code = string_value_code(search_number_text(typed));
  work_stack_release(mark);
  return code;
}

ResultCode collect_form_values(StringValue definition, std::uint16_t exit_class, StringValue* values,
                               StringValue* condition) {
  StackMark mark = work_stack_mark();
  *values = sv("");
  *condition = sv("");
  // This exit is treated as class 0, and the last key is cleared along with it so that the system
  // variable does not still name the key.
  if (exit_class == key_class::ctrl_end) {
    exit_class = 0;
    state_word_set(sysvar::last_key, 0);
  }
  // An exit class with neither bit of 0x42 set cancels the form. Both results were emptied above,
  // so the caller never sees values from an earlier call.
  if (!(key_class_flags(exit_class) & 0x42)) {
    close_form(-1);
    return rc::cancelled;
  }
  DefinitionParts parts = split_definition(definition);
  std::uint16_t count = screen_field_count();
  // Both texts start empty on the work stack and are rebuilt there by concatenation, each result
  // becoming the new top.
  StringValue list = work_stack_fill(0, ' ');
  StringValue where = work_stack_fill(0, ' ');
  ResultCode code = 0;
  for (std::uint16_t n = 1; n <= count && code < 128; ++n) {
    StringValue item = field_item(parts.fields, n);
    std::uint16_t part_count = field_item_part_count(item);
    // An item of a single part is its own target; longer items carry the target in part 3.
    StringValue target = text_trim(field_item_part(item, part_count == 1 ? 1 : 3), trim::both);
    StringValue text = field_text(n);
    if (string_value_code(text)) {
      code = string_value_code(text);
      break;
    }
    ExpressionToken token{};
    StringValue operand = sv("");
    if (target.length) {
      token = expression_first_token(target);
      operand = expression_operand(&token);
    }
    // The target must be one variable and nothing more. The length test does this: for "total+1"
    // the first operand is "total", shorter than the target, so nothing may be assigned to it.
    bool plain_variable = target.length && !is_comparison(token.op) && !(token.kind & (operand::field | operand::call | operand::builtin)) &&
                          (token.kind & (operand::variable | operand::number_variable)) && operand.length == target.length;
    // Part 5 names the variable to assign and wins over the target. A plain variable in part 3
    // serves when part 5 is empty.
    StringValue assignment = part_count >= 5 ? text_trim(field_item_part(item, 5), trim::both) : sv("");
    if (!assignment.length && plain_variable && part_count >= 3) assignment = target;
    if (assignment.length) {
      FieldRecord* f = field_record(n);
      bool is_text = variable_kind(assignment) == var_kind::text || (f && !field_type_numeric(f->type));
      // An empty text is stored as text even when the field is numeric, as there is no number to
      // read from it.
      if (!text.length) is_text = true;
      StackMark inner = work_stack_mark();
      ResultCode assigned = variable_store_text(assignment, text, is_text);
      work_stack_release(inner);
      if (assigned >= 128) code = assigned;
    }
    // Each field adds one entry, an empty one if quoting fails, so that positions in the list
    // match field numbers. The values ab, nothing and 12 give 'ab','','12'.
    StringValue quoted = text_quote(text, '\'');
    if (string_value_code(quoted)) quoted = text_quote(sv(""), '\'');
    list = n == 1 ? quoted : (work_stack_concat(list, sv(",")) == 0 && work_stack_concat(work_stack_top(), quoted) == 0 ? work_stack_top() : list);
    if (target.length && is_comparison(token.op) && text_trim(text, trim::both).length) {
      StringValue value;
      if (numeric_operand(operand)) {
        value = search_number_text(text);
        if (string_value_code(value)) {
          report_error(rc::bad_data, target, 0);
          code = rc::bad_data;
          break;
        }
      } else {
        // For a non-numeric operand the typed text goes in as a quoted literal.
        value = text_quote(text, '\'');
        if (string_value_code(value)) {
          report_error(rc::bad_data, target, 0);
          code = rc::bad_data;
          break;
        }
      }
      // The texts are passed with explicit lengths because they need not end in a zero byte. The
      // operand city with the equal operator and the value Rome gives city=='Rome'; further pieces
      // are joined to it with "&&".
      StringValue piece = string_value_format(0xFFF0, "%.*s%s%.*s", operand.length, operand.pointer, operator_text(token.op),
                                              value.length, value.pointer);
      if (string_value_code(piece)) {
        code = string_value_code(piece);
        break;
      }
      where = where.length ? (work_stack_concat(where, sv("&&")) == 0 && work_stack_concat(work_stack_top(), piece) == 0 ? work_stack_top() : where)
                           : piece;
    }
  }
  // The form can be closed only now: field_text reads its value buffer, which closing frees. The
  // list and the condition are copies on the work stack and outlive it.
  close_form(-1);
  if (code >= 128) {
    work_stack_release(mark);
    return code;
  }
  env_write(env::misc, form_env::last_values, list);
  env_write(env::misc, form_env::condition, where);
  // The two texts are handed over by address, in a list ended by null, so the results are assigned
  // only after the call, when list and where hold their final positions.
  StringValue* keep[] = {&list, &where, nullptr};
  work_stack_keep(mark, keep);
  *values = list;
  *condition = where;
  return 0;
}
