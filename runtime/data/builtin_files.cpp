// Built-in functions on files and data files: FN#FLEN, READ$, WRITE, FILESEL, and the
// data-file calls FILEFIND, FILEREL, FILELOCATE, KEY$, IER. A data file is given by its
// number, its logical name, its number written as text, or nothing for the current file
// (_CURFIL); a file the dictionary does not define answers 168.
#include "runtime/data/builtin_files.h"

#include <utility>

#include "runtime/core/delimited_list.h"
#include "runtime/core/number_value.h"
#include "runtime/core/text_compare.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/file_set.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/relations.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/expr/variables_file.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/file_channel.h"

namespace {

// The application's FILEREL relation handler (filerel_set_relation_handler), null when none.
RelationHandler g_relation_handler = nullptr;

// The order matters: the position found in this list is the action number, counted from 1, so NEW
// is 1 and SVE is 8. The two action constants below, maintenance_move_code and the screen runner
// depend on it; 0 means an unknown action.
const char kNavigationActions[] = "NEW,TOP,PRV,RLD,NXT,BOT,FND,SVE,INS,DEL,LST,NLS,BLS,IMP,MDE,DDE,PRN,TSL";
// The same bit is tested in two places, the flags of the call and _UPSTAT, and both must have it.
constexpr std::uint16_t kRelationByHandler = 4;  // FILEREL flag and _UPSTAT bit
constexpr std::int32_t kSaveVariables = -2;      // WRITE mode: save the named variables
// Has this meaning only when WRITE gets a file name; on a channel it is one more negative position
// and appends.
constexpr std::int32_t kReplaceFile = -3;        // WRITE position: replace the file's content
// READ$ with length 0 answers this one character at the end of the file and an empty text before
// it.
constexpr char kEndOfFile = 0x1A;

// What a data-file operation answers for a file the dictionary does not define.
constexpr ResultCode kNoDataFile = rc::data_out_of_bounds;
constexpr std::int16_t kFindCondition = 8;  // FILEFIND: read from the first record until the condition holds
constexpr std::int16_t kFindFillAtEnd = 4;  // FILEFIND: at status 2 the key text goes into the key fields
constexpr std::uint16_t kSaveAction = 8;    // FILELOCATE "SVE"
constexpr std::uint16_t kNewAction = 1;     // FILELOCATE "NEW"

// A non-empty name wins over the number. Number 0 with no name stands for the current file when
// resolve_data_file looks it up.
struct FileArgument {
  std::uint16_t number;  // data-file number, 0 when given by name
  StringValue name;      // the name given, empty otherwise
};

// A data-file argument: a number, a name, or the current file _CURFIL when missing.
ResultCode data_file_argument(const BuiltinArgs* args, std::uint16_t n, FileArgument* file) {
  // Set before any argument is looked at, so a missing argument leaves the current file in place.
  file->number = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  file->name = sv("");
  if (!builtin_arg_present(args, n)) return 0;
  if (builtin_arg_is_text(args, n)) {
    // Clears the _CURFIL default, so that the name alone decides.
    file->number = 0;
    return builtin_arg_text(args, n, sv(""), &file->name);
  }
  std::int16_t number = 0;
  ResultCode code = builtin_arg_integer(args, n, 0, &number);
  file->number = static_cast<std::uint16_t>(number);
  return code;
}

// Empty text passes as well, so a caller that must tell it apart checks the length. A sign or a
// decimal point fails the test, so "-3" is looked up as a name.
bool all_digits(StringValue text) {
  for (std::uint16_t i = 0; i < text.length; ++i)
    if (text.pointer[i] < '0' || text.pointer[i] > '9') return false;
  return true;
}

// Whether a name is the logical name of a data file of the dictionary (compared without case).
bool is_data_file_name(StringValue name) {
  // The upper-case copies of all names compared pile up until the one release at the end, which is
  // possible because only a bool leaves the function.
  StackMark mark = work_stack_mark();
  StringValue upper = text_change_case(name, text_case::upper);
  bool found = false;
  for (std::uint16_t i = 0; i < env_count(env::file_names) && !found; ++i) {
    StringValue other = text_change_case(env_read(env::file_names, i), text_case::upper);
    found = text_compare(upper, other) == 0;
  }
  work_stack_release(mark);
  return found;
}

// The defined data file an argument names: its number, or 0 after reporting 168.
std::uint16_t resolve_data_file(const FileArgument& file) {
  std::uint16_t number = file.number;
  // A name made only of blanks passes this test but is empty after trimming; it is not reported
  // below and goes on as number 0.
  if (file.name.pointer && file.name.length) {
    StringValue name = text_trim(file.name, trim::both);
    // "12" becomes file 12, while a text with any other character is looked up as a logical name.
    number = all_digits(name) ? static_cast<std::uint16_t>(text_to_int(name)) : file_number_by_name(name);
    // Must stop here, because data_file_resolve takes 0 as the current file and an unknown name
    // would silently act on that one. The text "0" is refused too, whereas the number 0 goes on.
    if (number == 0 && name.length) {
      report_field_error(kNoDataFile, 0, 0);
      return 0;
    }
  }
  std::uint16_t f = data_file_resolve(number);
  if (f == 0) report_field_error(kNoDataFile, number, 0);
  return f;
}

// The number of live records of a data file: from the open index, else the index file's header,
// else the data file's size in records.
std::int64_t data_file_records(std::uint16_t f) {
  // An open file answers from memory; the files on disk are read only for a closed one.
  if (data_file_is_open(f)) return data_file_live_count(f);
  StackMark mark = work_stack_mark();
  std::int64_t count = 0;
  StringValue index_path = data_file_path(f, dict::kind_index);
  // Reads 4 bytes at offset 4 of the index file. A path error is passed on as the header, so the
  // one test below catches both failures.
  StringValue header = string_value_code(index_path) ? index_path : read_file_part(index_path, 4, 4);
  if (string_value_code(header) == 0 && header.length == 4) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(header.pointer);
    // The count is stored with its low byte first: bytes 2C 01 00 00 give 44 + 256 = 300. The top
    // byte is widened to unsigned before the shift, so a count from 0x80000000 up stays positive
    // instead of turning negative.
    count = static_cast<std::int64_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  } else {
    StringValue data_path = data_file_path(f, dict::kind_data);
    std::uint16_t length = record_length(f);
    // The division drops an incomplete last record: 1030 bytes at record length 100 give 10. The
    // length test prevents a division by zero, and count stays 0 when neither file can answer.
    if (string_value_code(data_path) == 0 && length) count = file_size_by_name(data_path) / length;
  }
  work_stack_release(mark);
  return count;
}

// The result of a data-file call: an error as it is, a status as a number.
ResultCode status_result(StackMark mark, ResultCode status, std::uint16_t* kind) {
  if (result_is_error(status)) {
    work_stack_release(mark);
    return status;
  }
  return builtin_result_integer(mark, status, kind);
}

}  // namespace

// Answers a record count for a data file and a byte size for any other file. A numeric argument is
// a data file; a missing or empty one is the current file; a text is tried as a data file before
// it is taken as a path.
ResultCode builtin_flen(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  if (builtin_arg_present(args, 1) && !builtin_arg_is_text(args, 1)) {
    FileArgument file;
    if (ResultCode code = data_file_argument(args, 1, &file)) return code;
    std::uint16_t f = resolve_data_file(file);
    if (!f) return kNoDataFile;
    return builtin_result_integer(mark, data_file_records(f), kind);
  }
  StringValue name;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
  name = text_trim(name, trim::both);
  // Data files come first, so a disk file whose whole name is digits or equals a logical name is
  // not measured by that name; giving a path with a directory avoids the clash.
  if (!name.length || all_digits(name) || is_data_file_name(name)) {
    std::uint16_t f = resolve_data_file(FileArgument{0, name.length ? name : sv("")});
    if (!f) {
      work_stack_release(mark);
      return kNoDataFile;
    }
    return builtin_result_integer(mark, data_file_records(f), kind);
  }
  return builtin_result_integer(mark, file_size_by_name(name), kind);
}

// Takes the key text or condition, the file, the key number and the flags. It either looks the key
// up or scans the records, and answers the file status that results.
ResultCode builtin_filefind(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue key;
  FileArgument file;
  std::int16_t key_number = 0, flags = 0;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &key)) return code;
  if (ResultCode code = data_file_argument(args, 2, &file)) return code;
  if (ResultCode code = builtin_arg_integer(args, 3, -1, &key_number)) return code;
  if (ResultCode code = builtin_arg_integer(args, 4, 0, &flags)) return code;
  std::uint16_t f = resolve_data_file(file);
  if (!f) {
    work_stack_release(mark);
    return kNoDataFile;
  }
  // The default of -1, like 0, keeps the file's current key. A key chosen here is not set back
  // afterwards, so later calls without a key number use it.
  if (key_number > 0) {
    if (ResultCode code = set_current_key(f, key_number)) {
      work_stack_release(mark);
      return code;
    }
  }
  ResultCode status = 0;
  // The first argument is now an expression, evaluated again on each record. The scan ends with
  // status found on the first record where it gives 1, or with the status of the move that found
  // no further record.
  if (flags & kFindCondition) {
    status = data_file_move(f, move_code::first);
    while (status == data_status::found) {
      ResultCode condition = expression_condition(key);
      if (result_is_error(condition)) {
        // Replaces the found status, so that status_result fails the call with the expression's
        // error.
        status = condition;
        break;
      }
      if (condition == 1) break;
      status = data_file_move(f, move_code::next);
    }
  } else {
    // Only the fill and read bits are passed on; the flags that this function handles itself are
    // masked out.
    status = data_file_find(f, -1, key, static_cast<std::uint16_t>(flags & (find_flag::fill_key | find_flag::read)));
    // The result of this second call is dropped on purpose: the caller must still see that the
    // search reached the end.
    if (status == data_status::end && (flags & kFindFillAtEnd)) data_file_find(f, -1, key, find_flag::fill_key);
  }
  return status_result(mark, status, kind);
}

// Works in one of two ways: the application's handler carries out the relation, or
// relation_operation does so from the current file to the given one. All arguments are read before
// the choice, so a bad argument fails the call either way.
ResultCode builtin_filerel(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  FileArgument file;
  StringValue relation, record;
  bool relation_text = true, record_text = true;
  std::int16_t flags = 0;
  if (ResultCode code = data_file_argument(args, 1, &file)) return code;
  if (ResultCode code = builtin_arg_any(args, 2, sv(""), &relation, &relation_text)) return code;
  if (ResultCode code = builtin_arg_any(args, 3, sv(""), &record, &record_text)) return code;
  if (ResultCode code = builtin_arg_integer(args, 4, 0, &flags)) return code;
  RelationHandler handler = g_relation_handler;
  // If one of the three conditions is missing, the call falls through to the dictionary's
  // relations rather than failing.
  if ((flags & kRelationByHandler) && state_word_test(sysvar::up_stat, kRelationByHandler) && handler) {
    relation = builtin_display_text(relation, relation_text);
    record = builtin_display_text(record, record_text);
    // The handler gets the file number as the argument gave it; the dictionary check further down
    // applies only to the other way.
    ResultCode status = handler(file.number, relation, record, static_cast<std::uint16_t>(flags));
    // Handler answers from 128 up count as errors, and lower ones become the numeric result: 127
    // is returned as a number, 145 fails the call.
    if (status >= 128) {
      work_stack_release(mark);
      return status;
    }
    return builtin_result_integer(mark, status, kind);
  }
  // The relation of the current file (the source) to the file given (the target); the third
  // argument holds the statements to run on the related record.
  std::uint16_t target = resolve_data_file(file);
  std::uint16_t source = data_file_resolve(0);
  if (!target || !source) {
    // resolve_data_file has already reported a missing target, so only a missing source is
    // reported here and the user sees one message.
    if (target && !source) report_field_error(kNoDataFile, 0, 0);
    work_stack_release(mark);
    return kNoDataFile;
  }
  StringValue relation_number = builtin_display_text(relation, relation_text);
  StringValue statements = builtin_display_text(record, record_text);
  ResultCode status = relation_operation(source, target, static_cast<std::uint16_t>(text_to_int(relation_number)),
                                         static_cast<std::uint16_t>(flags), statements);
  return status_result(mark, status, kind);
}

namespace {
// While this is null, the actions that only a screen can perform answer a syntax error; the other
// actions work without it.
FileLocateScreenRunner g_filelocate_screen_runner = nullptr;
}  // namespace

void set_filelocate_screen_runner(FileLocateScreenRunner runner) { g_filelocate_screen_runner = runner; }

// Turns the action text into a number, and that into a store and a move on the file. The store
// runs first, and the move follows only if the store went through.
ResultCode builtin_filelocate(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  StringValue action;
  FileArgument file;
  if (ResultCode code = builtin_arg_text(args, 1, sv("NXT"), &action)) return code;
  if (ResultCode code = data_file_argument(args, 2, &file)) return code;
  // Upper-casing makes the action independent of case; without an argument it is NXT, number 5.
  std::uint16_t number = list_find(sv(kNavigationActions), ',', text_change_case(action, text_case::upper));
  if (!number) {
    work_stack_release(mark);
    return rc::syntax_error;
  }
  std::uint16_t f = resolve_data_file(file);
  if (!f) {
    work_stack_release(mark);
    return kNoDataFile;
  }
  if (!data_file_is_open(f)) {
    work_stack_release(mark);
    return rc::file_not_init;
  }
  // A save while the file is on no record enters a new one.
  if (number == kSaveAction && data_file_status(f) != data_status::found) number = kNewAction;
  // The low byte is the move and the high byte holds the store flags: a code of 0x0203 would mean
  // store bits 0x0200 and move 3. Exactly 0xFF, without store bits, means there is no file
  // operation for the action.
  std::uint16_t operation = maintenance_move_code(number);
  if (operation == 0xFF) {
    // An action of the screens only: the current maintenance screen performs it.
    FileLocateScreenRunner runner = g_filelocate_screen_runner;
    if (!runner) {
      work_stack_release(mark);
      return rc::syntax_error;
    }
    return status_result(mark, runner(number), kind);
  }
  std::uint16_t store = operation & 0xFF00;
  ResultCode status = 0;
  // With revert alone the file must be on a record, otherwise the store is refused. With both
  // flags only a changed record is stored, and an unchanged one goes straight to the move. With
  // apply alone the record is stored without either test.
  if (store & (store_flag::apply | store_flag::revert)) {
    const bool both = (store & (store_flag::apply | store_flag::revert)) == (store_flag::apply | store_flag::revert);
    if ((store & store_flag::revert) && !(store & store_flag::apply) && data_file_status(f) != data_status::found) {
      status = kStoreRefusedKey;
    } else if (!both || record_changed(f) == 1) {
      status = store_record_with_updates(store, f, sv(""), sv(""));
    }
  }
  // Any non-zero store status skips the move, so a refused store does not carry the file on to
  // another record.
  if (!result_is_error(status) && status == 0) status = data_file_move(f, operation & 0xFF);
  return status_result(mark, status, kind);
}

// The arguments choose among three jobs: a number closes that channel, a single text selects data
// files, and a text with a mode opens a file and answers its channel.
ResultCode builtin_filesel(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  if (!builtin_arg_is_text(args, 1)) {
    std::int16_t channel = 0;
    if (ResultCode code = builtin_arg_integer(args, 1, 0, &channel)) return code;
    // Tested while still signed, because -1 would become 65535 in the cast below.
    if (channel < 0 || channel >= static_cast<std::int16_t>(kFileChannelCount)) return rc::bad_file_number;
    return builtin_result_integer(mark, file_close(static_cast<std::uint16_t>(channel)), kind);
  }
  StringValue name;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
  if (args->count < 2) {
    // Selecting data files: one file by name or number, or a whole file set.
    StringValue selection = text_trim(name, trim::both);
    bool list = false;
    for (std::uint16_t i = 0; i < selection.length; ++i)
      if (selection.pointer[i] == ',' || selection.pointer[i] == ';') list = true;
    // Only a single name or number is checked here. A list with a comma or semicolon, and the word
    // RESTORE in capitals, go to select_file_set unchecked.
    if (!list && sv_view(selection) != "RESTORE" && !resolve_data_file(FileArgument{0, selection})) {
      work_stack_release(mark);
      return kNoDataFile;
    }
    return status_result(mark, select_file_set(selection), kind);
  }
  std::int16_t mode = file_mode::read_write;
  if (ResultCode code = builtin_arg_integer(args, 2, file_mode::read_write, &mode)) return code;
  std::uint16_t channel = file_open(name, static_cast<std::uint16_t>(mode));
  // file_open answers in one number: values below kFileChannelCount are channels, the rest are
  // error codes.
  if (channel >= kFileChannelCount) {
    work_stack_release(mark);
    return channel;
  }
  return builtin_result_integer(mark, channel, kind);
}

// Reads from a named file or from an open channel, depending on the type of the first argument. A
// negative position means the start for a name but the current position for a channel.
ResultCode builtin_read(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  std::int32_t position = 0, length = -1;
  if (ResultCode code = builtin_arg_int32(args, 2, 0, &position)) return code;
  if (ResultCode code = builtin_arg_int32(args, 3, -1, &length)) return code;
  if (builtin_arg_is_text(args, 1)) {
    StringValue name;
    if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
    if (position < 0) position = 0;
    return builtin_result_text(mark, read_file_part(name, static_cast<FilePosition>(position), length), kind);
  }
  std::int16_t channel = 0;
  if (ResultCode code = builtin_arg_integer(args, 1, 0, &channel)) return code;
  if (channel < 0 || channel >= static_cast<std::int16_t>(kFileChannelCount) ||
      !file_channel_is_open(static_cast<std::uint16_t>(channel)))
    return rc::bad_file_number;
  std::uint16_t ch = static_cast<std::uint16_t>(channel);
  FilePosition at = position < 0 ? kFileCurrent : static_cast<FilePosition>(position);
  // Length 0 reads nothing and only asks whether the channel is at its end, after moving to the
  // position if one was given.
  if (length == 0) {
    if (at != kFileCurrent) file_seek(ch, at);
    char end = kEndOfFile;
    return builtin_result_text(mark, file_at_end(ch) ? StringValue{&end, 1} : sv(""), kind);
  }
  // A negative length means the rest of the file: size 1000 read from 400 gives 600. The
  // comparison with the size matters because these are unsigned, and a start behind the end would
  // wrap to a huge length.
  if (length < 0) {
    FilePosition size = file_size(ch);
    FilePosition from = at == kFileCurrent ? file_tell(ch) : at;
    length = size == 0xFFFFFFFFu || size < from ? 0 : static_cast<std::int32_t>(size - from);
  }
  if (length > 0xFFFF) length = 0xFFFF;
  // The bytes are read straight into a new stack entry, which saves a separate buffer; 0xFF leaves
  // the entry unfilled because the read overwrites it.
  if (ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF)) return code;
  char* buffer = const_cast<char*>(work_stack_top().pointer);
  std::uint16_t got = file_read(ch, at, static_cast<std::uint16_t>(length), buffer, static_cast<std::uint16_t>(length));
  if (got == 0xFFFF) got = 0;
  return builtin_result_text(mark, StringValue{buffer, got}, kind);
}

// The third argument is the content to write, except in the save mode, where it goes to
// variables_save along with the file name.
ResultCode builtin_write(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  std::int32_t position = 0;
  StringValue text;
  if (ResultCode code = builtin_arg_int32(args, 2, 0, &position)) return code;
  if (ResultCode code = builtin_arg_text(args, 3, sv(""), &text)) return code;
  std::uint16_t result = 0;
  if (builtin_arg_is_text(args, 1)) {
    StringValue name;
    if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
    if (position == kSaveVariables) {
      result = variables_save(name, text);
    } else {
      // For a named file -3 replaces the content, other negative positions such as -1 append, and
      // 0 or more is an offset.
      FilePosition at = position == kReplaceFile ? kFileReplace
                        : position < 0           ? kFileEnd
                                                 : static_cast<FilePosition>(position);
      result = write_file(name, at, text.pointer, text.length);
    }
  } else {
    std::int16_t channel = 0;
    if (ResultCode code = builtin_arg_integer(args, 1, 0, &channel)) return code;
    if (channel < 0 || channel >= static_cast<std::int16_t>(kFileChannelCount) ||
        !file_channel_is_open(static_cast<std::uint16_t>(channel))) {
      // Becomes the numeric result of WRITE, like the codes of the write itself; READ$ fails the
      // whole call for the same bad channel.
      result = rc::bad_file_number;
    } else {
      FilePosition at = position < 0 ? kFileEnd : static_cast<FilePosition>(position);
      result = file_write_value(static_cast<std::uint16_t>(channel), at, text);
    }
  }
  return builtin_result_integer(mark, result, kind);
}

// Builds a key's text from one of the file's two record buffers, without moving the file.
ResultCode builtin_key(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  FileArgument file;
  std::int16_t key_number = -1, buffer = 1, length = 0;
  if (ResultCode code = data_file_argument(args, 1, &file)) return code;
  if (ResultCode code = builtin_arg_integer(args, 2, -1, &key_number)) return code;
  if (ResultCode code = builtin_arg_integer(args, 3, 1, &buffer)) return code;
  if (ResultCode code = builtin_arg_integer(args, 4, 0, &length)) return code;
  std::uint16_t f = resolve_data_file(file);
  if (!f) {
    work_stack_release(mark);
    return kNoDataFile;
  }
  // Zero and negative key numbers, the default included, mean the file's current key.
  std::uint16_t key = key_number > 0 ? static_cast<std::uint16_t>(key_number) : current_key(f);
  if (!key_definition(f, key)) {
    work_stack_release(mark);
    return report_field_error(kNoDataFile, f, key);
  }
  // Only the as_read value selects that half; any other buffer number gives the working one.
  StringValue record = record_buffer(f, buffer == record_half::as_read ? record_half::as_read : record_half::working);
  StringValue value = string_value_code(record) ? record : key_value(f, key, record);
  // Shortens only: with a key of 10 bytes, length 4 keeps the first 4, while 0 or 20 keeps all 10.
  if (string_value_code(value) == 0 && length > 0 && length < value.length) value.length = static_cast<std::uint16_t>(length);
  if (string_value_code(value) != 0) {
    work_stack_release(mark);
    return string_value_code(value);
  }
  return builtin_result_text(mark, value, kind);
}

// Only reports the status the file already has, so it can be called after another operation
// without disturbing its outcome.
ResultCode builtin_ier(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  FileArgument file;
  if (ResultCode code = data_file_argument(args, 1, &file)) return code;
  std::uint16_t f = resolve_data_file(file);
  if (!f) {
    work_stack_release(mark);
    return kNoDataFile;
  }
  return builtin_result_integer(mark, data_file_status(f), kind);
}

ResultCode builtin_files_register() {
  const std::pair<const char*, BuiltinFunction> family[] = {
      {"FN#FLEN", builtin_flen},  {"FILEFIND", builtin_filefind}, {"FILEREL", builtin_filerel},
      {"FILELOCATE", builtin_filelocate}, {"FILESEL", builtin_filesel}, {"READ$", builtin_read},
      {"WRITE", builtin_write},   {"KEY$", builtin_key},          {"IER", builtin_ier},
  };
  // Stops at the first failure; names registered before it stay registered.
  for (const auto& [name, function] : family) {
    ResultCode code = builtin_register(name, function);
    if (code) return code;
  }
  return 0;
}

// A later call replaces the handler, and null sends FILEREL back to the dictionary's relations.
void filerel_set_relation_handler(RelationHandler handler) { g_relation_handler = handler; }
