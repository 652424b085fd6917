/*
 * Keeps per-file lists of update statements in environment group 7 and runs them around a record
 * store. Loading reads the relation file once per data file and remembers where that file's
 * entries start and how many there are; unloading cuts the group back and forgets the lists that
 * were cut. A store goes through a blank and key check, the write, the choice of statements, then
 * the revert and apply runs. The runs share the working record buffer and the system words for
 * current file and sign. On the server the whole sequence is one unit that may be run again.
 */
#include "runtime/data/update_relations.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/text_compare.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_fence.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/app_identity.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/path_files.h"

namespace {

constexpr std::uint16_t kAuxStatSql = 0x800;       // _AUXSTAT: the SQL relation-update file; statements over ranges
constexpr std::uint16_t kUpStatRun = 1;            // _UPSTAT: update statements run
constexpr std::uint16_t kUpStatRanges = 32;        // _UPSTAT: relation statements run over every related record
constexpr std::uint16_t kUpStatNoKeyCheck = 64;    // _UPSTAT: inserts with the blank check skip the key 1 look-up
// Kept apart from kNoUpdateRelations so that a file without lines is not read again at each load.
// Only this file sees the value: update_relations_first turns it into kNoUpdateRelations, so loops
// here that look at g_first directly must test both.
constexpr std::uint16_t kLoadedNone = 0xFFFE;      // the file has no lines: loaded, nothing to run

// Per data file: the first group-7 entry of its lists and how many lists it has.
std::uint16_t g_first[dict::max_files + 1];
std::uint16_t g_count[dict::max_files + 1];
bool g_ready = false;
// The store the lists were loaded into: a new pool or a new store means nothing is loaded.
std::uint32_t g_pool_generation = 0;
// Only compared with the current block, never read through, so it may point at a store that no
// longer exists.
const void* g_store = nullptr;

// Every entry point that reads g_first or g_count has to pass through here first, directly or by
// update_relations_first. After a pool or store change the old indexes would point into entries
// that belong to something else.
void ensure_ready() {
  if (g_ready && g_pool_generation == pool_generation() && g_store == env_block()) return;
  for (std::uint16_t i = 0; i <= dict::max_files; ++i) {
    g_first[i] = kNoUpdateRelations;
    g_count[i] = 0;
  }
  g_pool_generation = pool_generation();
  g_store = env_block();
  g_ready = true;
}

// The number in the first two characters (blanks count as zeros); -1 when they are not digits.
int two_digits(StringValue text, std::uint16_t at) {
  if (text.length < at + 2) return -1;
  int n = 0;
  for (std::uint16_t i = at; i < at + 2; ++i) {
    char c = text.pointer[i];
    if (c == ' ') c = '0';
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The relation-update file's path in the document folders; empty when it is nowhere.
StringValue relation_update_path() {
  StackMark mark = work_stack_mark();
  StringValue prefix = application_prefix();
  if (prefix.length < 2) return sv("");
  char name[24];
  StringValue item = list_item(sv(kDictionaryFileNames), ',', state_word_test(sysvar::aux_stat, kAuxStatSql) ? 4 : 3);
  // Leaves room in name for the two prefix characters: an item of 21 characters fills 23 of the 24
  // bytes. No terminator is written, since the length travels with the text.
  if (item.length > sizeof name - 3) return sv("");
  name[0] = prefix.pointer[0];
  name[1] = prefix.pointer[1];
  std::memcpy(name + 2, item.pointer, item.length);
  StringValue file_name{name, static_cast<std::uint16_t>(item.length + 2)};
  if (work_stack_push(env_read(env::settings, env::docpath)) != 0) return sv("");
  StringValue found = find_in_folders(work_stack_top(), file_name);
  if (string_value_code(found) != 0 || found.length == 0) {
    work_stack_release(mark);
    return sv("");
  }
  return work_stack_return(mark, found);
}

// Appends text to entry index of group 7, joined with ";" (entries up to it are made empty first).
ResultCode append_statement(std::uint16_t index, StringValue text) {
  while (env_count(kUpdateRelationGroup) <= index) {
    ResultCode code = env_push(kUpdateRelationGroup, sv(""));
    if (code != 0) return code;
  }
  StackMark mark = work_stack_mark();
  if (work_stack_push(env_read(kUpdateRelationGroup, index)) != 0) return rc::out_of_memory;
  StringValue joined = text_join(work_stack_top(), sv(";"), text);
  ResultCode code = string_value_code(joined);
  if (code == 0) code = env_write(kUpdateRelationGroup, index, joined);
  work_stack_release(mark);
  return code;
}

// The leading integer of a number item («2», «2.00», « 3»); -1 when there is none.
int item_number(StringValue item) {
  item = text_trim(item, trim::both);
  int n = 0;
  std::uint16_t i = 0;
  // The bound on n stops the scan before it can overflow: "123456" stops at 12345. What follows
  // the digits is ignored, and a sign or letter in front gives -1.
  for (; i < item.length && item.pointer[i] >= '0' && item.pointer[i] <= '9' && n < 10000; ++i)
    n = n * 10 + (item.pointer[i] - '0');
  return i == 0 ? -1 : n;
}

bool blank(StringValue text) { return text_trim(text, trim::both).length == 0; }

}  // namespace

std::uint16_t update_relations_first(std::uint16_t file) {
  ensure_ready();
  std::uint16_t f = data_file_resolve(file);
  if (f == 0 || g_first[f] == kLoadedNone) return kNoUpdateRelations;
  // Lists whose entries are gone (a new store) count as not loaded.
  if (g_first[f] != kNoUpdateRelations && g_first[f] + g_count[f] > env_count(kUpdateRelationGroup)) {
    g_first[f] = kNoUpdateRelations;
    g_count[f] = 0;
  }
  return g_first[f];
}

std::uint16_t update_relations_count(std::uint16_t file) {
  // The call to update_relations_first comes first because it may reset a stale g_count before
  // that is read.
  return update_relations_first(file) == kNoUpdateRelations ? 0 : g_count[data_file_resolve(file)];
}

void update_relations_forget() {
  g_ready = false;
  ensure_ready();
}

ResultCode load_update_relations(std::uint16_t file, StringValue relation_option) {
  ensure_ready();
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  // Both tests are needed: update_relations_first drops stale lists but reports a file known to
  // have no lines as not loaded, so that state is looked up in g_first itself.
  if (update_relations_first(f) != kNoUpdateRelations || g_first[f] == kLoadedNone) return 0;
  // The file stays marked as not loaded, so a later call with another option still reads the
  // lists. The same holds below when the relation file is not found or cannot be opened.
  if (string_value_code(relation_option) == 0 && sv_view(text_trim(relation_option, trim::both)) == "NONE") return 0;
  StackMark mark = work_stack_mark();
  StringValue path = relation_update_path();
  if (path.length == 0) {
    work_stack_release(mark);
    return 0;
  }
  std::uint16_t channel = file_open(path, file_mode::read_only | file_mode::quiet);
  if (channel >= kFileChannelCount) {
    work_stack_release(mark);
    return 0;
  }
  // Taken before anything is appended: it is both the base for this file's update numbers and the
  // point to cut back to on failure. Nothing else may push to group 7 during the loop, or the
  // entries would no longer be consecutive.
  const std::uint16_t first = env_count(kUpdateRelationGroup);
  std::uint16_t highest = 0;
  bool any = false;
  ResultCode code = 0;
  for (;;) {
    StackMark line_mark = work_stack_mark();
    StringValue line = file_read_line_value(channel);
    if (string_value_code(line) != 0) {
      work_stack_release(line_mark);
      break;
    }
    // Example for file 5 with first at 10: a line starting "0502" puts its statement in entry 12
    // and raises highest to 3. Lines of other files, or with unreadable digits, are skipped.
    if (two_digits(line, 0) == static_cast<int>(f)) {
      int u = two_digits(line, 2);
      if (u >= 0) {
        // A valid update number proves the line has at least four characters, so the length cannot
        // wrap below zero.
        StringValue text = text_trim(StringValue{line.pointer + 4, static_cast<std::uint16_t>(line.length - 4)}, trim::left);
        code = append_statement(static_cast<std::uint16_t>(first + u), text);
        if (u + 1 > highest) highest = static_cast<std::uint16_t>(u + 1);
        any = true;
      }
    }
    work_stack_release(line_mark);
    if (code != 0) break;
  }
  file_close(channel);
  work_stack_release(mark);
  // The partly built lists are removed and g_first is left untouched, so the next call starts the
  // load afresh.
  if (code != 0) {
    env_pop_to(kUpdateRelationGroup, first);
    return code;
  }
  g_first[f] = any ? first : kLoadedNone;
  g_count[f] = any ? highest : 0;
  return 0;
}

ResultCode unload_update_relations(std::uint16_t file, std::uint16_t count) {
  ensure_ready();
  ResultCode code = env_pop_to(kUpdateRelationGroup, count);
  std::uint16_t f = file ? data_file_resolve(file) : 0;
  for (std::uint16_t i = 1; i <= dict::max_files; ++i) {
    // A file whose lists are only partly cut is forgotten whole. A file known to have no lines has
    // no position to compare, so it is reset only when named by the caller; file 0 names none.
    bool above = g_first[i] != kNoUpdateRelations && g_first[i] != kLoadedNone && g_first[i] + g_count[i] > count;
    if (above || (i == f && g_first[i] == kLoadedNone)) {
      g_first[i] = kNoUpdateRelations;
      g_count[i] = 0;
    }
  }
  return code;
}

StringValue select_update_statements(std::uint16_t file, StringValue selector) {
  StackMark mark = work_stack_mark();
  StringValue value = sv("");
  if (string_value_code(selector) == 0 && !blank(selector)) {
    value = expression_text(selector);
    if (string_value_code(value) != 0) {
      ResultCode code = string_value_code(value);
      work_stack_release(mark);
      return string_value_error(code);
    }
  }
  // List 0 is put in front of whatever the selector gives: a value of "2" becomes "0,2". Numbers
  // are not made unique, so "1,1" selects list 1 twice and its statements run twice.
  StringValue numbers = text_join(sv("0"), sv(","), value);
  if (string_value_code(numbers) != 0) return work_stack_return(mark, numbers);
  std::uint16_t first = update_relations_first(file);
  if (first == kNoUpdateRelations) return work_stack_return(mark, sv(""));
  std::uint16_t count = g_count[data_file_resolve(file)];
  StringValue result = sv("");
  std::uint32_t cursor = 0;
  StringValue item;
  while (list_item_next(numbers, ',', &cursor, &item)) {
    int n = item_number(item);
    if (n < 0 || n >= count) continue;  // numbers beyond the file's own lists select nothing
    StringValue entry = env_read(kUpdateRelationGroup, static_cast<std::uint16_t>(first + n));
    if (entry.length == 0) continue;
    result = text_join(result, sv(";"), entry);
    if (string_value_code(result) != 0) break;
  }
  return work_stack_return(mark, result);
}

// An empty result does not switch the updates off, because select_update_statements adds list 0
// itself. The count covers all entries above the mark, whichever file they belong to, empty ones
// included.
StringValue update_selector(StringValue selector_text, std::uint16_t group_mark) {
  if (string_value_code(selector_text) != 0) return sv("");
  StringValue text = text_trim(selector_text, trim::both);
  if (sv_view(text) == "NONE") return sv("");
  if (text.length) return selector_text;
  std::uint16_t entries = env_count(kUpdateRelationGroup);
  std::uint16_t n = entries > group_mark ? static_cast<std::uint16_t>(entries - group_mark) : 0;
  if (n == 1 || n == 2) return sv("1");
  std::uint16_t current = data_file_resolve(0);
  if (n != 0 && current && field_number_by_name(current, sv("N_LINE")) != 0xFFFF) return sv("1+(N_LINE{}>0)");
  return sv("");
}

// The check expression is evaluated twice, once on an all-blank buffer and once on the real
// record; equal results mean the record holds nothing of interest. If the expression is a quantity
// that a blank record gives as 0, a record with quantity 0 is blank even though its key is filled.
ResultCode record_is_blank_for(std::uint16_t file, StringValue check_expression) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  StackMark mark = work_stack_mark();
  StringValue working = record_buffer(f, record_half::working);
  if (string_value_code(working) != 0) return string_value_code(working);
  StringValue key = key_value(f, 1, working);
  if (string_value_code(key) != 0) {
    work_stack_release(mark);
    return string_value_code(key);
  }
  if (blank(key)) {
    work_stack_release(mark);
    return 1;
  }
  if (string_value_code(check_expression) != 0 || blank(check_expression)) {
    work_stack_release(mark);
    return 0;
  }
  if (work_stack_push(working) != 0) {
    work_stack_release(mark);
    return rc::out_of_memory;
  }
  StringValue kept = work_stack_top();
  char* bytes = record_buffer_bytes(f);
  std::memset(bytes, ' ', kept.length);
  StringValue for_blank = expression_text(check_expression);
  bytes = record_buffer_bytes(f);
  // The record is put back before the result is tested, so a failing expression cannot leave the
  // buffer blank. The buffer address is fetched again because an expression has run since.
  if (bytes) std::memcpy(bytes, kept.pointer, kept.length);
  if (string_value_code(for_blank) != 0) {
    ResultCode code = string_value_code(for_blank);
    work_stack_release(mark);
    return code;
  }
  StringValue for_record = expression_text(check_expression);
  ResultCode result = string_value_code(for_record);
  if (result == 0) result = text_compare(for_blank, for_record) == 0 ? 1 : 0;
  work_stack_release(mark);
  return result;
}

// An update runs this twice. With a statement that adds _SGN times a quantity, changing 5 to 8
// first takes 5 away and then adds 8, a net 3.
ResultCode run_update_statements(std::uint16_t direction, std::uint16_t file, StringValue statements) {
  if (!state_word_test(sysvar::up_stat, kUpStatRun)) return 0;
  if (string_value_code(statements) != 0) return string_value_code(statements);
  if (blank(statements)) return 0;
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  StackMark mark = work_stack_mark();
  if (work_stack_push(statements) != 0) return rc::out_of_memory;
  statements = work_stack_top();
  const bool revert = direction == store_flag::revert;
  StringValue kept = sv("");
  if (revert) {
    StringValue working = record_buffer(f, record_half::working);
    if (string_value_code(working) != 0 || work_stack_push(working) != 0) {
      work_stack_release(mark);
      return string_value_code(working) ? string_value_code(working) : rc::out_of_memory;
    }
    kept = work_stack_top();
    // Statements read the working buffer, so a revert swaps its contents for the run; the bytes
    // saved above are the new record, which the apply run still needs.
    copy_record_buffer(f, 2);
  }
  const std::int16_t previous_file = state_word_get(sysvar::cur_fil);
  state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(f));
  state_word_flag(sysvar::up_stat, kUpStatRanges, state_word_test(sysvar::aux_stat, kAuxStatSql));
  state_word_set(sysvar::sgn, revert ? -1 : 1);
  ResultCode code = expression_execute(statements);
  // The system words are reset before the result is looked at, so a failed run leaves no sign,
  // range bit or current file behind.
  state_word_set(sysvar::sgn, 0);
  state_word_flag(sysvar::up_stat, kUpStatRanges, false);
  state_word_set(sysvar::cur_fil, previous_file);
  if (revert) {
    char* bytes = record_buffer_bytes(f);
    if (bytes) std::memcpy(bytes, kept.pointer, kept.length);
  }
  work_stack_release(mark);
  return result_is_error(code) ? code : 0;
}

namespace {

// The record operation with its updates on the resolved, open file f.
ResultCode store_with_updates(std::uint16_t flags, std::uint16_t f, StringValue selector, StringValue check_expression) {
  StackMark mark = work_stack_mark();
  const std::uint16_t operation = flags & store_flag::operation_mask;
  const bool apply = flags & store_flag::apply;
  const bool revert = flags & store_flag::revert;
  const bool statements_wanted = !(flags & store_flag::no_statements);
  if (flags & store_flag::blank_check) {
    ResultCode blank_record = record_is_blank_for(f, check_expression);
    if (result_is_error(blank_record)) return blank_record;
    // A blank record is left alone: nothing is stored and no statement runs in either direction.
    if (blank_record == 1) return 0;
    // Only a pure apply is looked up by key 1; an update carries the revert bit too and is
    // expected to find its own record.
    if (apply && !revert && !state_word_test(sysvar::up_stat, kUpStatNoKeyCheck)) {
      StringValue key = key_value(f, 1, record_buffer(f, record_half::working));
      ResultCode found = string_value_code(key) ? string_value_code(key) : data_file_seek_key(f, 1, key, 0);
      work_stack_release(mark);
      if (result_is_error(found)) return found;
      if (found == data_status::found) return kStoreRefusedKey;
    }
  }
  ResultCode code = 0;
  if (operation == store_flag::insert) {
    code = data_file_insert(f);
    if (code == data_status::duplicate) code = 0;  // the record is stored: its updates must follow
  } else if (operation == store_flag::update) {
    code = data_file_update(f);
  }
  if (result_is_error(code)) {
    work_stack_release(mark);
    return code;
  }
  StringValue statements = sv("");
  if (statements_wanted) {
    // Chosen once, before the revert swaps the buffer and before an erase deletes the record, so
    // both directions of an update run the same lists.
    statements = select_update_statements(f, selector);
    if (string_value_code(statements) != 0) {
      code = string_value_code(statements);
      work_stack_release(mark);
      return code;
    }
  }
  if (revert) {
    if (operation == store_flag::erase) {
      code = data_file_delete(f, 0);
      if (result_is_error(code)) {
        work_stack_release(mark);
        return code;
      }
    }
    if (statements_wanted) code = run_update_statements(store_flag::revert, f, statements);
  }
  if (!result_is_error(code) && apply && statements_wanted) code = run_update_statements(store_flag::apply, f, statements);
  work_stack_release(mark);
  return result_is_error(code) ? code : 0;
}

// A copy of text on the work stack into *out (an error text counts as empty); false when it does not fit.
bool keep_text(StringValue text, StringValue* out) {
  if (work_stack_push(string_value_code(text) ? sv("") : text) != 0) return false;
  *out = work_stack_top();
  return true;
}

struct StoreUnit {
  std::uint16_t flags;
  std::uint16_t file;
  StringValue selector;
  StringValue check_expression;
  StringValue kept;  // both record buffers as they were before the first run
  bool ran;
};

// One run of the store as a unit: a run again (after a lost connection) starts from the buffers
// as they were, since the server undid everything of the run before.
ResultCode run_store_unit(void* context) {
  StoreUnit* unit = static_cast<StoreUnit*>(context);
  char* bytes = record_buffer_bytes(unit->file);
  // The length test skips the copy when no buffers were kept, and otherwise makes sure both halves
  // of the record fit exactly.
  if (unit->ran && bytes && unit->kept.length == 2 * record_length(unit->file))
    std::memcpy(bytes, unit->kept.pointer, unit->kept.length);
  unit->ran = true;
  // Checked inside the unit, so each new run asks again.
  if (ResultCode fenced = data_fence_for(unit->file)) return fenced;
  return store_with_updates(unit->flags, unit->file, unit->selector, unit->check_expression);
}

}  // namespace

ResultCode store_record_with_updates(std::uint16_t flags, std::uint16_t file, StringValue selector,
                                     StringValue check_expression) {
  std::uint16_t f = data_file_resolve(file);
  if (f == 0) return report_field_error(rc::data_out_of_bounds, file, 0);
  if (!data_file_is_open(f)) return rc::file_not_init;
  // With a unit already open the store joins it, and its writes stand or fall with the caller's
  // unit.
  if (!data_store_on_server() || data_unit_open()) {
    // A record of the file a closing fences off: not while a closing on another till is under way.
    ResultCode fenced = data_fence_for(f);
    return fenced ? fenced : store_with_updates(flags, f, selector, check_expression);
  }
  // On the server the record and every record its statements change are stored as one unit.
  // The texts are copied: they may lie in the environment store, which a failure's detail changes.
  StackMark mark = work_stack_mark();
  StoreUnit unit{flags, f, sv(""), sv(""), sv(""), false};
  StringValue both = record_buffer(f, record_half::both);
  if ((both.pointer && !keep_text(both, &unit.kept)) || !keep_text(selector, &unit.selector) ||
      !keep_text(check_expression, &unit.check_expression)) {
    work_stack_release(mark);
    return rc::out_of_memory;
  }
  ResultCode code = data_unit_run(StringValue{"", 0}, run_store_unit, &unit);
  work_stack_release(mark);
  return code;
}
