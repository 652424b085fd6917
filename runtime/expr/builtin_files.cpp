// Built-in functions on files and data files: FN#FLEN, READ$, WRITE, FILESEL, and the
// data-file calls FILEFIND, FILEREL, FILELOCATE, KEY$, IER. Data files are not part of
// this build yet: every operation on one answers 168, as a call on an undefined file does.
#include "runtime/core/delimited_list.h"
#include "runtime/core/hook_table.h"
#include "runtime/core/number_value.h"
#include "runtime/core/text_compare.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/data/file_channel.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/expr/variables_file.h"
#include "runtime/startup/environment_store.h"

namespace {

// Works on ordinary files by name or channel number, and checks the arguments of data-file calls
// before refusing them. Arguments are read in full first, so a faulty one reports its own error
// instead of kNoDataFile. FILEREL is the one data-file call that can succeed, through an installed
// handler. The ordinary file calls pass their work to the file channel functions and leave a
// single result above the work stack mark taken at the start. WRITE, and FILESEL when it closes,
// give the file status as their numeric result.
const char kNavigationActions[] = "NEW,TOP,PRV,RLD,NXT,BOT,FND,SVE,INS,DEL,LST,NLS,BLS,IMP,MDE,DDE,PRN,TSL";
constexpr std::uint16_t kRelationByHandler = 4;  // FILEREL flag and _UPSTAT bit
constexpr std::int32_t kSaveVariables = -2;      // WRITE mode: save the named variables
constexpr std::int32_t kReplaceFile = -3;        // WRITE position: replace the file's content
constexpr char kEndOfFile = 0x1A;

// What a data-file operation answers while no data file is defined.
constexpr ResultCode kNoDataFile = rc::data_out_of_bounds;

struct FileArgument {
  std::uint16_t number;  // data-file number, 0 when given by name
  StringValue name;      // the name given, empty otherwise
};

// A data-file argument: a number, a name, or the current file _CURFIL when missing.
ResultCode data_file_argument(const BuiltinArgs* args, std::uint16_t n, FileArgument* file) {
  // The current file is filled in first, so a missing argument needs no further work. A name sets
  // the number back to 0, so that the two fields never both identify a file.
  file->number = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  file->name = sv("");
  if (!builtin_arg_present(args, n)) return 0;
  if (builtin_arg_is_text(args, n)) {
    file->number = 0;
    return builtin_arg_text(args, n, sv(""), &file->name);
  }
  std::int16_t number = 0;
  ResultCode code = builtin_arg_integer(args, n, 0, &number);
  file->number = static_cast<std::uint16_t>(number);
  return code;
}

// An empty text counts as all digits, so a caller that must tell the two apart has to test the
// length as well.
bool all_digits(StringValue text) {
  for (std::uint16_t i = 0; i < text.length; ++i)
    if (text.pointer[i] < '0' || text.pointer[i] > '9') return false;
  return true;
}

// Whether a name is the logical name of a data file of the dictionary (compared without case).
bool is_data_file_name(StringValue name) {
  // The upper-cased name is compared in each round, so the work stack is released once, after the
  // loop, and not inside it.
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

}  // namespace

// Gives a size just for a name that cannot mean a data file. A number, a text of digits such as
// "12", a name in the dictionary and an empty or missing argument all answer kNoDataFile.
ResultCode builtin_flen(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  if (builtin_arg_present(args, 1) && !builtin_arg_is_text(args, 1)) {
    FileArgument file;
    if (ResultCode code = data_file_argument(args, 1, &file)) return code;
    return kNoDataFile;
  }
  StringValue name;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
  // Trimming comes before the tests, so " 12 " is recognised as digits and a text of blanks as
  // empty.
  name = text_trim(name, trim::both);
  if (!name.length || all_digits(name) || is_data_file_name(name)) {
    work_stack_release(mark);
    return kNoDataFile;
  }
  return builtin_result_integer(mark, file_size_by_name(name), kind);
}

// The values read here are not used further; evaluating them lets an error in an argument come out
// ahead of kNoDataFile.
ResultCode builtin_filefind(const BuiltinArgs* args, std::uint16_t*) {
  StackMark mark = work_stack_mark();
  StringValue key;
  FileArgument file;
  std::int16_t key_number = 0, flags = 0;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &key)) return code;
  if (ResultCode code = data_file_argument(args, 2, &file)) return code;
  if (ResultCode code = builtin_arg_integer(args, 3, -1, &key_number)) return code;
  if (ResultCode code = builtin_arg_integer(args, 4, 0, &flags)) return code;
  work_stack_release(mark);
  return kNoDataFile;
}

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
  RelationHandler handler = hook_get_as<RelationHandler>(hook::file_relation);
  // The handler runs when the call's flags and _UPSTAT both have this bit and a handler is
  // installed. Flags of 5 contain the bit 4, flags of 3 do not.
  if ((flags & kRelationByHandler) && state_word_test(sysvar::up_stat, kRelationByHandler) && handler) {
    // The handler takes texts, so a relation or record given as a number is turned into its
    // display text first.
    relation = builtin_display_text(relation, relation_text);
    record = builtin_display_text(record, record_text);
    ResultCode status = handler(file.number, relation, record, static_cast<std::uint16_t>(flags));
    // A status below 128 becomes the numeric result of the call; from 128 up it is an error and
    // the call has no result.
    if (status >= 128) {
      work_stack_release(mark);
      return status;
    }
    return builtin_result_integer(mark, status, kind);
  }
  work_stack_release(mark);
  return kNoDataFile;
}

ResultCode builtin_filelocate(const BuiltinArgs* args, std::uint16_t*) {
  StackMark mark = work_stack_mark();
  StringValue action;
  FileArgument file;
  if (ResultCode code = builtin_arg_text(args, 1, sv("NXT"), &action)) return code;
  if (ResultCode code = data_file_argument(args, 2, &file)) return code;
  // The action is upper-cased to match the list, so "nxt" works like "NXT", which is also the
  // default. An unknown action is a syntax error, and a known one ends in kNoDataFile.
  std::uint16_t number = list_find(sv(kNavigationActions), ',', text_change_case(action, text_case::upper));
  work_stack_release(mark);
  return number ? kNoDataFile : rc::syntax_error;
}

// The arguments choose the operation: a number closes that channel, a text alone selects a data
// file, and a text with a second argument opens the named file.
ResultCode builtin_filesel(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  if (!builtin_arg_is_text(args, 1)) {
    std::int16_t channel = 0;
    if (ResultCode code = builtin_arg_integer(args, 1, 0, &channel)) return code;
    // The signed comparison must come before the cast to unsigned, because a negative channel
    // would otherwise turn into a large number.
    if (channel < 0 || channel >= static_cast<std::int16_t>(kFileChannelCount)) return rc::bad_file_number;
    // The close status is handed back as the call's number, so an expression can test it without
    // the call failing.
    return builtin_result_integer(mark, file_close(static_cast<std::uint16_t>(channel)), kind);
  }
  StringValue name;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
  if (args->count < 2) {
    work_stack_release(mark);
    return kNoDataFile;  // selecting a data file by name
  }
  std::int16_t mode = file_mode::read_write;
  if (ResultCode code = builtin_arg_integer(args, 2, file_mode::read_write, &mode)) return code;
  std::uint16_t channel = file_open(name, static_cast<std::uint16_t>(mode));
  // file_open returns a channel or an error code in the same number. Channels lie below
  // kFileChannelCount, so anything from there up is passed on as the error.
  if (channel >= kFileChannelCount) {
    work_stack_release(mark);
    return channel;
  }
  return builtin_result_integer(mark, channel, kind);
}

// Reads a part of a file given by name or by open channel. A position left out is 0, the start of
// the file, in both forms, and a length left out is -1, the rest of the file.
ResultCode builtin_read(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  std::int32_t position = 0, length = -1;
  if (ResultCode code = builtin_arg_int32(args, 2, 0, &position)) return code;
  if (ResultCode code = builtin_arg_int32(args, 3, -1, &length)) return code;
  if (builtin_arg_is_text(args, 1)) {
    StringValue name;
    if (ResultCode code = builtin_arg_text(args, 1, sv(""), &name)) return code;
    // A file given by name has no current position to continue from, so a negative position means
    // its start. On a channel the same value means where the last operation stopped.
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
  // A length of 0 asks whether the channel is at its end: the answer is the one character
  // kEndOfFile if so, and an empty text if not. A given position is moved to first, so the
  // question is about that place.
  if (length == 0) {
    if (at != kFileCurrent) file_seek(ch, at);
    char end = kEndOfFile;
    return builtin_result_text(mark, file_at_end(ch) ? StringValue{&end, 1} : sv(""), kind);
  }
  if (length < 0) {
    FilePosition size = file_size(ch);
    FilePosition from = at == kFileCurrent ? file_tell(ch) : at;
    // The rest of the file is the size less the starting point: size 100 from 40 gives 60. A start
    // beyond the end, or a size of 0xFFFFFFFF, gives 0, since the unsigned difference would wrap
    // round.
    length = size == 0xFFFFFFFFu || size < from ? 0 : static_cast<std::int32_t>(size - from);
  }
  if (length > 0xFFFF) length = 0xFFFF;
  // The block is reserved on the work stack and filled in place, so no separate buffer has to be
  // freed on the ways out.
  if (ResultCode code = work_stack_alloc(static_cast<std::uint16_t>(length), 0xFF)) return code;
  char* buffer = const_cast<char*>(work_stack_top().pointer);
  std::uint16_t got = file_read(ch, at, static_cast<std::uint16_t>(length), buffer, static_cast<std::uint16_t>(length));
  if (got == 0xFFFF) got = 0;
  return builtin_result_text(mark, StringValue{buffer, got}, kind);
}

// Writes a text to a named file or an open channel, or saves variables. The outcome of the write
// is the call's numeric result, so a failed write does not stop the expression; errors in the
// arguments still do.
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
    // In this mode the third argument is not content to write: it names the variables to save into
    // the file.
    if (position == kSaveVariables) {
      result = variables_save(name, text);
    } else {
      // For a named file -3 replaces the content, other negative positions such as -1 append, and
      // the rest are offsets. The -2 case has been dealt with above.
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
      // A channel that is out of range or not open becomes the result number here, whereas READ$
      // returns the same code as an error.
      result = rc::bad_file_number;
    } else {
      // On a channel any negative position means the end; -2 and -3 have no special meaning here.
      FilePosition at = position < 0 ? kFileEnd : static_cast<FilePosition>(position);
      result = file_write_value(static_cast<std::uint16_t>(channel), at, text);
    }
  }
  return builtin_result_integer(mark, result, kind);
}

// Evaluates its four arguments so that their errors are reported, then drops the values and
// answers kNoDataFile.
ResultCode builtin_key(const BuiltinArgs* args, std::uint16_t*) {
  StackMark mark = work_stack_mark();
  FileArgument file;
  std::int16_t key_number = -1, buffer = 1, length = 0;
  if (ResultCode code = data_file_argument(args, 1, &file)) return code;
  if (ResultCode code = builtin_arg_integer(args, 2, -1, &key_number)) return code;
  if (ResultCode code = builtin_arg_integer(args, 3, 1, &buffer)) return code;
  if (ResultCode code = builtin_arg_integer(args, 4, 0, &length)) return code;
  work_stack_release(mark);
  return kNoDataFile;
}

// The argument may be left out, which means the current file, but the answer is kNoDataFile either
// way.
ResultCode builtin_ier(const BuiltinArgs* args, std::uint16_t*) {
  StackMark mark = work_stack_mark();
  FileArgument file;
  if (ResultCode code = data_file_argument(args, 1, &file)) return code;
  work_stack_release(mark);
  return kNoDataFile;
}
