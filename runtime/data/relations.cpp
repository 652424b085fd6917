/*
 * Looks up a relation's key number and expression in the source file's texts, evaluates the
 * expression to a search value and acts on the matching target record. relation_operation drives
 * this: depending on its flags and two state words it updates a whole range, or finds one record
 * and then reads, saves, creates or deletes it, with an optional browse step last. Texts are
 * copied to the work stack before evaluation, and each exit releases them. The outcome is left in
 * the rel_res state word as well as in the returned status.
 */
#include "runtime/data/relations.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"

namespace {

constexpr std::uint16_t kUpStatStatements = 32;  // _UPSTAT: statements run over every related record
constexpr std::uint16_t kScrStatBrowse = 64;     // _SCRSTAT: a browse step is asked
constexpr std::int16_t kPageUp = 23;             // _LASTKEY of Page Up

// A key of 0 doubles as "not found", so callers test the key before they use the expression.
struct RelationEntry {
  std::uint16_t key;       // 0 when the marker is absent
  StringValue expression;  // the text after "=", empty when none
};

// The entry of a relation in the source's relation texts (which must stay unchanged while used).
RelationEntry find_entry(StringValue texts, std::uint16_t target, std::uint16_t relation) {
  // The longest marker, 65535R65535K, takes 12 characters and the ending null, so 24 bytes cannot
  // overflow.
  char marker[24];
  int n = std::snprintf(marker, sizeof marker, "%uR%uK", static_cast<unsigned>(target), static_cast<unsigned>(relation));
  std::uint16_t length = static_cast<std::uint16_t>(n);
  std::uint32_t cursor = 0;
  StringValue item;
  while (list_item_next(texts, ':', &cursor, &item)) {
    item = text_trim(item, trim::left);
    // The comparison starts at the first character, so 12R1K3 does not match 2R1K. An item with
    // nothing behind the marker is skipped too.
    if (item.length <= length || std::memcmp(item.pointer, marker, length) != 0) continue;
    std::uint16_t i = length;
    std::uint32_t key = 0;
    // The limit ends the loop once the key reaches 10000, which keeps a long run of digits from
    // overflowing the sum.
    while (i < item.length && item.pointer[i] >= '0' && item.pointer[i] <= '9' && key < 10000)
      key = key * 10 + static_cast<std::uint32_t>(item.pointer[i++] - '0');
    if (i == length) continue;  // the marker of a longer number («12R1K» when looking for «2R1K» is excluded above)
    // For target 2 and relation 1, the item 2R1K3=CODE gives key 3 and expression CODE; 2R1K3
    // alone gives key 3 and an empty expression.
    RelationEntry entry{static_cast<std::uint16_t>(key), sv("")};
    if (i < item.length && item.pointer[i] == '=')
      entry.expression = StringValue{item.pointer + i + 1, static_cast<std::uint16_t>(item.length - i - 1)};
    return entry;
  }
  return RelationEntry{0, sv("")};
}

// The source's relation texts copied onto the work stack (evaluations may change the store).
StringValue relation_texts_copy(std::uint16_t source) {
  StringValue texts = file_relation_texts(source);
  // A failed push yields an empty text, which callers then see as a missing relation.
  if (work_stack_push(texts) != 0) return sv("");
  return work_stack_top();
}

// An error value counts as empty, so callers need no separate check before using the text.
bool empty_text(StringValue text) { return string_value_code(text) != 0 || text_trim(text, trim::both).length == 0; }

// The browse step: one move (back after Page Up), repeated with no_write while the statements are false.
ResultCode browse_step(std::uint16_t target, std::uint16_t flags, StringValue statements) {
  std::uint16_t code = state_word_get(sysvar::last_key) == kPageUp ? move_code::previous : move_code::next;
  ResultCode status = data_file_move(target, code);
  // Without no_write exactly one move is made. With it, records are skipped until the condition
  // gives 1, a move no longer finds a record, or the evaluation fails.
  while ((flags & relation_flag::no_write) && status == data_status::found) {
    ResultCode condition = expression_condition(statements);
    if (result_is_error(condition)) {
      status = condition;
      break;
    }
    if (condition == 1) break;
    status = data_file_move(target, code);
  }
  state_word_set(sysvar::rel_res, relation_result::browsed);
  // The request is cleared whatever the outcome, so one request leads to one browse step.
  state_word_flag(sysvar::scr_stat, kScrStatBrowse, false);
  return status;
}

// Carries the statements through the untyped context pointer of the range update. It lives on the
// caller's stack, which is enough because it is used only during that call.
struct RangeContext {
  StringValue statements;
};

ResultCode run_statements_on_record(std::uint16_t, void* context) {
  return expression_execute(static_cast<RangeContext*>(context)->statements);
}

}  // namespace

std::uint16_t relation_key_number(std::uint16_t source, std::uint16_t target, std::uint16_t relation) {
  // No copy is needed here: only the number is kept, and nothing is evaluated while the texts are
  // scanned.
  return find_entry(file_relation_texts(source), target, relation).key;
}

StringValue relation_expression(std::uint16_t source, std::uint16_t target, std::uint16_t relation) {
  StackMark mark = work_stack_mark();
  StringValue texts = relation_texts_copy(source);
  RelationEntry entry = find_entry(texts, target, relation);
  if (entry.key == 0) {
    work_stack_release(mark);
    return sv("");
  }
  return work_stack_return(mark, entry.expression);
}

ResultCode relation_operation(std::uint16_t source, std::uint16_t target, std::uint16_t relation, std::uint16_t flags,
                              StringValue statements) {
  StackMark mark = work_stack_mark();
  // Reset before anything can fail, so an early return does not leave the result of a previous
  // operation.
  state_word_set(sysvar::rel_res, relation_result::none);
  if (string_value_code(statements) != 0) statements = sv("");
  // The statements are copied before the key expression runs, since that evaluation could change
  // the text they point to. If the push fails, the original text is used.
  if (statements.length && work_stack_push(statements) == 0) statements = work_stack_top();
  StringValue texts = relation_texts_copy(source);
  RelationEntry entry = find_entry(texts, target, relation);
  if (entry.key == 0 || empty_text(entry.expression)) {
    work_stack_release(mark);
    return rc::data_error;
  }
  StringValue value = expression_text(entry.expression);
  if (string_value_code(value) != 0) {
    work_stack_release(mark);
    return string_value_code(value);
  }
  // A zero-length value means there is nothing to look for and counts as success. A value of
  // blanks goes on to the search.
  if (value.length == 0) {
    work_stack_release(mark);
    return 0;
  }
  // Both bits are needed: 4 + 8 = 12 deletes, and so does 14 with browse added, while 4 alone may
  // create and 8 alone only suppresses saving.
  const bool deletion = (flags & (relation_flag::create | relation_flag::no_write)) ==
                        (relation_flag::create | relation_flag::no_write);
  const bool has_statements = !empty_text(statements);
  ResultCode result = 0;
  if (state_word_test(sysvar::up_stat, kUpStatStatements) && !deletion && has_statements) {
    RangeContext context{statements};
    result = data_file_update_range(target, entry.key, value, flags & relation_flag::create, run_statements_on_record,
                                    &context);
    work_stack_release(mark);
    return result;
  }
  std::uint16_t find_flags = flags & relation_flag::browse;
  // A blank value would accept any greater key as a match, so browse is dropped from the search
  // unless a browse step has been asked for.
  if (text_trim(value, trim::both).length == 0 && !state_word_test(sysvar::scr_stat, kScrStatBrowse))
    find_flags = static_cast<std::uint16_t>(find_flags & ~relation_flag::browse);
  ResultCode status = data_file_find(target, static_cast<std::int16_t>(entry.key), value, find_flags);
  if (result_is_error(status)) {
    work_stack_release(mark);
    return status;
  }
  // When no branch below applies, the search status itself is returned; this is the plain read.
  result = status;
  const bool found = status == data_status::found;
  const bool missing = status == data_status::not_found || status == data_status::end;
  if (found && deletion) {
    state_word_set(sysvar::rel_res, relation_result::deleted);
    result = data_file_delete(target, 0);
  } else if (!(flags & relation_flag::no_write) &&
             ((found && has_statements) || (missing && (flags & relation_flag::create)))) {
    // Reached for a found record with statements to run, or for a missing one that may be created.
    if (missing) {
      // A new record: blank, with the value in the key fields.
      data_file_find(target, static_cast<std::int16_t>(entry.key), value, find_flag::fill_key);
      state_word_set(sysvar::rel_res, relation_result::created);
    }
    result = save_record_with_statements(target, has_statements ? statements : sv(""), missing ? 4 : 0);
  }
  // The step comes after saving or deleting, because it moves the target away from the record just
  // handled. Its status replaces the earlier result.
  if (!result_is_error(result) && (flags & relation_flag::browse) && state_word_test(sysvar::scr_stat, kScrStatBrowse) &&
      status <= data_status::end)
    result = browse_step(target, flags, statements);
  work_stack_release(mark);
  return result;
}
