/*
 * Turns folder kinds, system variable names and "%NAME%" texts into paths, using the environment
 * store, the command line and the process environment. app_path resolves a kind, and
 * expand_path_names tries kinds first, then system variables, then the general expansion.
 * prepare_application_folders fills the document and help entries that the other functions read
 * later. Results are built above a work stack mark and moved down to it on return, so intermediate
 * entries do not pile up.
 */
#include "runtime/startup/app_paths.h"

#include <cstdlib>

#include "platform/text/encoding.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"
#include "runtime/startup/percent_names.h"

// The position in this list is the kind number: APPPATH_DATA is item 3, as app_path_kind::data is.
// A new name needs the matching constant and a case in app_path.
const char kAppPathNames[] =
    "APPPATH_RUNPATH,APPPATH_DEFAULT,APPPATH_DATA,APPPATH_DOCS,APPPATH_HELP,APPPATH_BACKUP,APPPATH_BACKREL";
// The order is tied to SystemVariable, where APPDATA is 2 and TEMP is 9, and to the small-letter
// list below. All three must change together.
const char kSystemVariableNames[] =
    "ALLUSERSPROFILE,APPDATA,CommonProgramFiles,HOMEDRIVE,HOMEPATH,ProgramFiles,SYSTEMDRIVE,SystemRoot,TEMP,"
    "USERPROFILE";

namespace {
const char kSystemVariableNamesSmall[] =
    "allusersprofile,appdata,commonprogramfiles,homedrive,homepath,programfiles,systemdrive,systemroot,temp,"
    "userprofile";

enum SystemVariable : std::uint16_t { kAppData = 2, kHomePath = 5, kTemp = 9, kUserProfile = 10 };

StringValue empty() { return StringValue{"", 0}; }

// The first folder of the document folder list (0, 5), trimmed.
StringValue document_folder() {
  return text_trim(list_item(env_read(env::settings, env::docpath), ',', 1), trim::both);
}

// A process environment value (UTF-8 on the system) as a Windows-1252 work-stack text; null when unset.
bool push_environment(const char* name, StringValue* out) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset, so the callers go on to their next source.
  if (!value || !*value) return false;
  StringValue text = string_value_from_text(value);
  // The UTF-8 length is enough room, since a character takes one byte in Windows-1252 and at least
  // one in UTF-8. The length is then cut to the bytes written.
  StringValue copy = work_stack_fill(text.length, 0xFF);
  if (string_value_code(copy)) return false;
  copy.length = static_cast<std::uint16_t>(
      text_utf8_to_cp1252(text.pointer, text.length, const_cast<char*>(copy.pointer), copy.length, kTextDrop));
  *out = copy;
  return true;
}

// Stand-ins on this system for the Windows folder variables that it does not set.
bool push_stand_in(std::uint16_t number, StringValue* out) {
  switch (number) {
    case kTemp:
      if (push_environment("TMPDIR", out)) return true;
      *out = work_stack_return(work_stack_mark(), sv("/tmp"));
      return string_value_code(*out) == 0;
    case kUserProfile:
    case kHomePath:
      return push_environment("HOME", out);
    case kAppData: {
      if (push_environment("XDG_CONFIG_HOME", out)) return true;
      // The mark is taken before HOME is pushed, so the joined path replaces that entry instead of
      // lying above it.
      StackMark mark = work_stack_mark();
      StringValue home;
      if (!push_environment("HOME", &home)) return false;
      *out = work_stack_return(mark, join_path(home, sv(".config")));
      return string_value_code(*out) == 0;
    }
    default:
      return false;
  }
}

// Appends text behind the top entry (one new entry); 146 recorded when the whole gets too long.
ResultCode append_to(StringValue* result, StringValue text) {
  ResultCode code = string_value_code(text);
  if (code) return code;
  // The sum is checked in 32 bits before joining, because a 16-bit length would wrap: 40,000 and
  // 30,000 would come out as 4,464.
  if (static_cast<std::uint32_t>(result->length) + text.length > 0xFFFF)
    return record_error(1, origin::str_concat, rc::string_too_long, rc::string_too_long);
  code = work_stack_concat(*result, text);
  if (!code) *result = work_stack_top();
  return code;
}
}  // namespace

StringValue program_folder() {
  StackMark mark = work_stack_mark();
  StringValue line = command_line();
  std::uint16_t end = 0;
  if (line.length && (line.pointer[0] == '"' || line.pointer[0] == '\'')) {
    // A quoted program path runs to its closing quote.
    end = 1;
    while (end < line.length && line.pointer[end] != line.pointer[0]) ++end;
    // The closing quote is counted in, so that text_unquote gets the complete pair. The loop looks
    // for the same kind of quote that opened the word and passes over the other kind.
    if (end < line.length) ++end;
  } else {
    while (end < line.length && line.pointer[end] != ' ') ++end;
  }
  StringValue word = text_unquote(StringValue{line.pointer, end});
  StringValue folder = path_part(to_backslashes(word), path_mask::folder_of_file);
  return work_stack_return(mark, folder);
}

std::uint16_t app_path_kind_of(StringValue name) { return list_find(sv(kAppPathNames), ',', name); }

StringValue app_path(std::uint16_t kind) {
  StackMark mark = work_stack_mark();
  StringValue path = empty();
  switch (kind) {
    case app_path_kind::runpath:
      path = program_folder();
      break;
    case app_path_kind::def:
      // This is the whole comma list, while the data and help kinds work with its first folder
      // only.
      path = env_read(env::settings, env::docpath);
      break;
    case app_path_kind::data: {
      // Programs on drives from F: upwards (and, without a drive, on this system) keep their
      // data beside the document folder; the others beside the docs folder.
      StringValue program = program_folder();
      // The test is on the character code in capitals: "C" lies below "F" and takes the docs
      // folder, while "F", later letters and a leading backslash take the document folder. An
      // empty program folder gives 0 and so also the docs folder.
      unsigned char first = program.length ? static_cast<unsigned char>(ascii_upper(program.pointer[0])) : 0;
      StringValue base = first >= 'F' ? document_folder() : app_path(app_path_kind::docs);
      path = resolve_path(base, sv("..\\data"));
      break;
    }
    case app_path_kind::docs:
      path = env_read(env::settings, env::data_root);
      if (path.length == 0) path = current_folder();
      break;
    case app_path_kind::help:
      path = env_read(env::settings, env::helppath);
      if (path.length == 0) path = resolve_path(document_folder(), sv("Help"));
      break;
    case app_path_kind::backup:
      path = resolve_path(env_read(env::settings, env::data_root), sv("Backups"));
      break;
    case app_path_kind::backrel: {
      StringValue database = env_read(env::settings, env::database);
      path = join_path(current_folder(), sv("Backups"));
      // Adds the first two items of the database entry as folders. Blanks are trimmed before
      // unquoting, as the quotes must stand at the ends of the item to be removed.
      for (std::uint16_t item = 1; item <= 2; ++item)
        path = join_path(path, text_unquote(text_trim(list_item(database, ',', item), trim::both)));
      break;
    }
    default:
      break;
  }
  // An error value goes back unchanged, so the caller can still read its code.
  if (string_value_code(path)) {
    work_stack_release(mark);
    return path;
  }
  return work_stack_return(mark, path);
}

StringValue app_file_path(StringValue name, std::uint16_t kind) {
  StackMark mark = work_stack_mark();
  StringValue path = join_path(app_path(kind), name);
  if (string_value_code(path)) {
    work_stack_release(mark);
    return path;
  }
  return work_stack_return(mark, path);
}

std::uint16_t system_variable_number(StringValue name) {
  if (string_value_code(name) || name.length == 0) return 0;
  // The exact spelling is tried first. "AppData" is not in that list, but its small-letter form is
  // item 2 of the second one, and that number is equally valid for both lists.
  std::uint16_t number = list_find(sv(kSystemVariableNames), ',', name);
  if (number) return number;
  StackMark mark = work_stack_mark();
  number = list_find(sv(kSystemVariableNamesSmall), ',', text_change_case(name, text_case::lower));
  work_stack_release(mark);
  return number;
}

StringValue system_variable(StringValue name) {
  if (string_value_code(name)) return name;
  StackMark mark = work_stack_mark();
  std::uint16_t number = system_variable_number(name);
  // A listed name is read under its listed spelling.
  StringValue spelling = number ? list_item(sv(kSystemVariableNames), ',', number) : name;
  StringValue value;
  bool found = push_environment(work_stack_cstring(spelling), &value);
  if (!found && number) found = push_stand_in(number, &value);
  if (!found) {
    work_stack_release(mark);
    return empty();
  }
  if (number) value = to_backslashes(value);  // the listed variables name folders
  if (string_value_code(value)) {
    work_stack_release(mark);
    return value;
  }
  return work_stack_return(mark, value);
}

StringValue expand_path_names(StringValue text) {
  if (string_value_code(text)) return text;
  StackMark mark = work_stack_mark();
  // Starts with an empty entry, which gives append_to something to join the first piece to.
  StringValue result = work_stack_return(mark, StringValue{text.pointer, 0});
  ResultCode code = string_value_code(result);
  std::uint16_t at = 0;
  while (!code && at < text.length) {
    std::uint16_t open = at;
    while (open < text.length && text.pointer[open] != '%') ++open;
    std::uint16_t close = static_cast<std::uint16_t>(open + 1);
    while (close < text.length && text.pointer[close] != '%') ++close;
    // This also covers a text without "%", where open is already at the end, and a single "%" as
    // in "50% off", which is copied as it stands.
    if (close >= text.length) {  // no (further) enclosed name
      code = append_to(&result, StringValue{text.pointer + at, static_cast<std::uint16_t>(text.length - at)});
      break;
    }
    code = append_to(&result, StringValue{text.pointer + at, static_cast<std::uint16_t>(open - at)});
    if (code) break;
    // In "%APPDATA%\x" open is 0 and close is 8, so the name has 7 characters and the scan goes on
    // at position 9.
    StringValue name{text.pointer + open + 1, static_cast<std::uint16_t>(close - open - 1)};
    std::uint16_t kind = app_path_kind_of(name);
    StringValue value;
    if (kind) {
      value = app_path(kind);
    } else if (system_variable_number(name)) {
      value = system_variable(name);
    } else {
      // Any other name: the rest of the text goes to the general "%NAME%" expansion.
      value = expand_percent_names(StringValue{text.pointer + open, static_cast<std::uint16_t>(text.length - open)});
      // Moving close to the last character makes at equal to the text length, which ends the loop,
      // since the remainder has already been expanded.
      close = static_cast<std::uint16_t>(text.length - 1);
    }
    code = append_to(&result, value);
    if (!code) {
      // Only the grown result stays above the mark; the entries used for the value go.
      result = work_stack_return(mark, result);
      code = string_value_code(result);
    }
    at = static_cast<std::uint16_t>(close + 1);
  }
  if (code) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  return work_stack_return(mark, result);
}

ResultCode prepare_application_folders(std::uint16_t mode) {
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  // Application mode overwrites the document entry on each call; the other branch fills it only
  // when it is empty.
  if (mode == folder_mode::application) {
    StringValue folder = command_line_option(option::dpath);
    if (folder.length == 0) folder = sv("..\\APPS");
    // Only a folder with a leading "." is resolved against the current folder; any other option
    // value is stored as given apart from its slashes. The length test protects the access to the
    // first character.
    if (folder.length == 0 || folder.pointer[0] == '.') folder = resolve_path(current_folder(), folder);
    code = env_write(env::settings, env::docpath, to_backslashes(folder));
  } else if (env_read(env::settings, env::docpath).length == 0) {
    code = env_write(env::settings, env::docpath, program_folder());
  }
  // Must follow the write above, because document_folder reads that entry. A help folder that is
  // already set is left alone.
  if (!code && env_read(env::settings, env::helppath).length == 0)
    code = env_write(env::settings, env::helppath, join_path(document_folder(), sv("Help")));
  work_stack_release(mark);
  return code;
}
