/*
 * Turns a set list into one byte per data file, indexed by file number, and then opens or closes
 * the files to match. The byte array is also what is pushed on the environment stack, so RESTORE
 * pops the current set and applies the array below it without parsing a list again. The whole list
 * is parsed before anything is pushed or opened, so an undefined name leaves the open files and
 * the stack as they were.
 */
#include "runtime/data/file_set.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"

namespace {

// A named file keeps this bit in its flag byte, so that an item with flags 0 is told from a file not named.
constexpr std::uint8_t kNamed = 0x80;

// Blanks around the word and its case do not matter: " restore " matches.
bool is_restore(StringValue text) {
  StringValue word = text_trim(text, trim::both);
  if (word.length != 7) return false;
  for (std::uint16_t i = 0; i < 7; ++i)
    if (ascii_upper(word.pointer[i]) != "RESTORE"[i]) return false;
  return true;
}

bool starts_with_digit(StringValue text) { return text.length > 0 && text.pointer[0] >= '0' && text.pointer[0] <= '9'; }

// Opens the files with a non-zero byte and closes the others, from the highest number down.
ResultCode apply_set(const std::uint8_t* bytes, std::uint16_t count) {
  ResultCode worst = 0;
  for (std::uint16_t f = dict::max_files; f >= 1; --f) {
    // Numbers above the dictionary's file count have nothing to open or close.
    if (f > file_count()) continue;
    // A file beyond the end of the stored set counts as not named and is closed.
    std::uint8_t flags = f <= count ? bytes[f - 1] : 0;
    ResultCode code = flags ? data_file_open(f, static_cast<std::uint16_t>(flags & ~kNamed)) : data_file_close(f);
    // An error ends the run at once, so the files with lower numbers are not touched; a lesser
    // status only raises the result.
    if (result_is_error(code)) return code;
    if (flags && code > worst) worst = code;
  }
  return worst;
}

ResultCode undefined_file(StringValue name) {
  StackMark mark = work_stack_mark();
  ResultCode code = record_error(1, origin::data_file, rc::files_open_error, rc::files_open_error);
  report_error(code, name, 0);
  work_stack_release(mark);
  return code;
}

}  // namespace

ResultCode select_file_set(StringValue set_list) {
  if (string_value_code(set_list) != 0) return string_value_code(set_list);
  StackMark mark = work_stack_mark();
  if (is_restore(set_list)) {
    if (env_count(env::fsel) == 0) {
      ResultCode code = record_error(1, origin::data_file, rc::internal, rc::internal);
      report_error(code, set_list, 0);
      work_stack_release(mark);
      return code;
    }
    env_pop(env::fsel);
    ResultCode code = 0;
    // The set just popped was the only one, so there is no earlier one to return to and everything
    // is closed.
    if (env_count(env::fsel) == 0) {
      data_files_close_all();
    } else {
      if (work_stack_push(env_top(env::fsel)) != 0) return rc::out_of_memory;
      StringValue set = work_stack_top();
      code = apply_set(reinterpret_cast<const std::uint8_t*>(set.pointer), set.length);
    }
    work_stack_release(mark);
    return code;
  }
  // Keep the text: it may lie in the environment store, which the opens change.
  if (work_stack_push(set_list) != 0) return rc::out_of_memory;
  set_list = work_stack_top();
  std::uint8_t bytes[dict::max_files] = {0};
  std::uint16_t count = file_count();
  std::uint16_t items = list_count(set_list, ',');
  for (std::uint16_t n = 1; n <= items; ++n) {
    StringValue item = list_item(set_list, ',', n);
    const void* semicolon = std::memchr(item.pointer, ';', item.length);
    StringValue name = item;
    // Defaults for an item without ";flags". In "A,B;3,C" A gets 1, B gets 3 and C, being last,
    // gets 0, which becomes 8 below.
    std::int16_t flags = n == items ? 0 : 1;
    if (semicolon) {
      auto at = static_cast<std::uint16_t>(static_cast<const char*>(semicolon) - item.pointer);
      name.length = at;
      flags = text_to_int(StringValue{item.pointer + at + 1, static_cast<std::uint16_t>(item.length - at - 1)});
    }
    name = text_unquote(text_trim(name, trim::both));
    std::uint16_t file = 0;
    // A name that begins with a digit is taken as a file number and is not looked up in the
    // dictionary.
    if (starts_with_digit(name)) {
      std::int16_t number = text_to_int(name);
      file = number > 0 ? static_cast<std::uint16_t>(number) : 0;
    } else {
      file = file_number_by_name(name);
    }
    if (file == 0 || file > count) {
      ResultCode code = undefined_file(name);
      work_stack_release(mark);
      return code;
    }
    if (n == items) flags = static_cast<std::int16_t>(flags | 8);
    // Bit 7 is cut from the flags to make room for kNamed: flags 8 are stored as 0x88, and
    // apply_set takes the mark off again. A file named twice keeps the flags of its later item.
    bytes[file - 1] = static_cast<std::uint8_t>((flags & 0x7F) | kNamed);
  }
  // Pushed before the opens, so the set stays on the stack even when one of them fails, and a
  // later RESTORE removes it.
  ResultCode code = env_push(env::fsel, StringValue{reinterpret_cast<const char*>(bytes), count});
  if (code == 0) code = apply_set(bytes, count);
  work_stack_release(mark);
  return code;
}
