/*
 * Holds what the subcommands share: splitting arguments, starting and ending the runtime on an
 * application folder, and wording its failures. tool_runtime_start makes the folder current, sets
 * up pool and hooks, and passes the folder on twice, as /DPATH and through the event callback. The
 * callback and the start-up diagnostic exchange data with it through two file-level strings, so
 * only one start can be under way at a time. A start that returns 0 has to be matched by
 * tool_runtime_finish.
 */
#include "tools/tool_start.h"

#include "platform/fs/file_system.h"


#include <cstring>

#include "platform/text/encoding.h"
#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/till_lock.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/update_relations.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/process_arguments.h"

namespace {

std::string g_document_folder;  // runtime form, "\" separators

// Needs g_document_folder to be filled before runtime_start. Events whose low four bits are not 1
// are accepted without action, so no configuration is loaded here.
ResultCode tool_application_event(std::uint16_t event) {
  if ((event & 0xF) == 1) return env_write(env::settings, env::docpath, sv(g_document_folder));
  return 0;
}

std::string g_startup_failure;  // tool_failure_text of a failed start, taken while its detail is pending

// The till's start-up diagnostic, after keeping the text of a failed start with its detail.
ResultCode tool_startup_diagnostic(ResultCode result) {
  // Must come before anything that could drop the pending error detail. Codes below 128 leave the
  // string as it is.
  if (result >= 128) g_startup_failure = tool_failure_text(result);
  return pos_startup_diagnostic(result);
}

// Falls back to "." when the current folder cannot be read, so paths built on it stay usable as
// relative ones.
std::string start_folder() {
  std::string here;
  return fs_current_folder(&here) == fs_code::ok ? here : std::string(".");
}

}  // namespace

// Unknown options are stored, not refused; the caller must check out->options. After a false
// return, out may be partly filled.
bool tool_parse_arguments(const char* command, int argc, const char* const* argv,
                          const std::vector<std::string>& value_options, ToolArguments* out, FILE* err) {
  bool words_only = false;
  std::vector<std::string> seen;
  for (int i = 0; i < argc; ++i) {
    std::string word = argv[i];
    if (!words_only && word == "--") {
      words_only = true;
      continue;
    }
    // Words of one or two characters, such as "-" or "-x", and words with a single dash count as
    // plain arguments. After "--" everything does.
    if (words_only || word.size() <= 2 || word.compare(0, 2, "--") != 0) {
      out->words.push_back(word);
      continue;
    }
    std::string name = word;
    std::string value;
    bool has_value = false;
    // Splits at the first "=" only: "--before=a=b" gives the name "--before" and the value "a=b".
    std::string::size_type equals = word.find('=');
    if (equals != std::string::npos) {
      name = word.substr(0, equals);
      value = word.substr(equals + 1);
      has_value = true;
    }
    // Compares names without their values, so "--key=1 --key 2" is refused as well.
    for (const std::string& before : seen) {
      if (before == name) {
        std::fprintf(err, "tallyra-tool %s: %s is given more than once\n", command, name.c_str());
        return false;
      }
    }
    seen.push_back(name);
    bool takes_value = name == "--app";
    for (const std::string& option : value_options) takes_value = takes_value || option == name;
    // The next word is taken whatever it looks like: "--key --file" makes "--file" the key.
    if (takes_value && !has_value && i + 1 < argc) {
      value = argv[++i];
      has_value = true;
    }
    // Catches both "--key=" and a "--key" that ends the line. tool_option can therefore return ""
    // for such an option only when it is absent.
    if (takes_value && value.empty()) {
      std::fprintf(err, "%s", tool_needs_value(command, name).c_str());
      return false;
    }
    // Both spellings are stored alike, "--key 5" as "--key=5", which is the form tool_option
    // searches for.
    if (name == "--app") out->app = value;
    else out->options.push_back(has_value ? name + "=" + value : name);
  }
  return true;
}

std::string tool_needs_value(const std::string& command, const std::string& option) {
  return "tallyra-tool " + command + ": " + option + " needs a value\n";
}

std::string tool_option(const ToolArguments& arguments, const std::string& name, bool* present) {
  if (present) *present = false;
  for (const std::string& option : arguments.options) {
    if (option == name) {
      if (present) *present = true;
      return "";
    }
    // The "=" is part of the comparison, so "--file" does not match "--files=x".
    if (option.compare(0, name.size() + 1, name + "=") == 0) {
      if (present) *present = true;
      return option.substr(name.size() + 1);
    }
  }
  return "";
}

// Relative names are joined to the folder that is current at the time of the call, so this must
// run before the application folder is entered.
std::string tool_absolute_path(const std::string& path) {
  std::string name = text_utf8_to_cp1252_string(path, kTextDrop);
  if (name.empty() || name[0] == '/') return name;
  return start_folder() + "/" + name;
}

ResultCode tool_runtime_start(const char* program, const std::string& app, bool dictionary, FILE* err) {
  // The folder comes in as UTF-8; platform/fs takes the runtime's Windows-1252 names.
  std::string folder = tool_absolute_path(app.empty() ? "." : app);
  if (fs_set_current_folder(folder) != fs_code::ok) {
    std::fprintf(err, "tallyra-tool: the folder %s cannot be entered\n", app.c_str());
    return rc::file_not_found;
  }
  // Read again after the change, because the joined path may still end in "/." when no --app was
  // given.
  folder = start_folder();
  pool_configure(kPosStackSize, 0xFFFF);
  if (pool_init() != 0) {
    std::fprintf(err, "tallyra-tool: the memory pool cannot be set up\n");
    return rc::out_of_memory;
  }
  pos_install_hooks();
  // Static because the runtime is handed the address of the hooks and may use it after this
  // function has returned.
  static const ApplicationHooks hooks{pos_default_language, tool_startup_diagnostic};
  runtime_set_application_hooks(&hooks);
  // Keeps the text of an earlier failed start from being reported for this one.
  g_startup_failure.clear();
  update_relations_forget();
  std::string windows_folder = text_utf8_to_cp1252_string(folder, '?');
  for (char& c : windows_folder) {
    if (c == '/') c = '\\';
  }
  g_document_folder = windows_folder;
  std::vector<std::string> arguments = {program && *program ? program : "tallyra-tool",
                                        "/DPATH:\"" + windows_folder + "\""};
  // Points into the strings of arguments, which must stay unchanged until the command line has
  // been processed.
  std::vector<const char*> vector;
  for (const std::string& a : arguments) vector.push_back(a.c_str());
  const StringValue line = process_command_line(static_cast<int>(vector.size()), vector.data());
  const std::uint8_t options = dictionary ? kPosStartOptions
                                          : static_cast<std::uint8_t>(kPosStartOptions & ~start_option::load_dictionary);
  ResultCode code = runtime_start(nullptr, kCommandLineText, line, nullptr, sv(kPosIdentifier), sv(kPosDescription),
                                  options, tool_application_event);
  if (code >= 128) {
    // The kept text is used only if it begins with the code now returned, for instance "code 200:"
    // for 200. Otherwise it belongs to another failure, or is empty, and the text is built afresh.
    const std::string failure = g_startup_failure.rfind("code " + std::to_string(code) + ":", 0) == 0
                                    ? g_startup_failure
                                    : tool_failure_text(code);
    std::fprintf(err, "tallyra-tool: the runtime does not start: %s\n", failure.c_str());
    data_files_close_all();
    runtime_shutdown();
    return code;
  }
  // A start code from 1 to 127 becomes 0 here, since callers treat anything else as a failed
  // start.
  return 0;
}

// Needs a started runtime and leaves it running, so the caller must still call tool_runtime_finish
// when the answer is true.
bool tool_refuse_while_till_runs(const char* command, FILE* err) {
  std::string path;
  if (!till_runs_elsewhere(&path)) return false;
  // The error is recorded and reported first so that tool_failure_text can give the path with the
  // message. The detail is cleared afterwards, or it could turn up in a later message.
  record_error(1, origin::data_file, rc::permission_denied, rc::permission_denied);
  report_error(rc::permission_denied, sv(path), 0);
  std::fprintf(err,
               "tallyra-tool %s: %s; a till is running on this shop folder and holds its data files: nothing was "
               "changed, run it again once the till has ended\n",
               command, tool_failure_text(rc::permission_denied).c_str());
  error_detail_clear();
  return true;
}

void tool_runtime_finish() {
  // Data files are closed while the runtime is still up; runtime_finish must stay last.
  data_files_close_all();
  update_relations_forget();
  runtime_finish(tool_application_event, 0);
}

std::string tool_failure_text(ResultCode code) {
  const StackMark mark = work_stack_mark();
  // Message and detail are copied into strings before the work stack is released.
  std::string text = "code " + std::to_string(code) + ": " + std::string(sv_view(code_message(code)));
  const std::string detail(sv_view(error_detail_text()));
  work_stack_release(mark);
  if (!detail.empty() && text.find(detail) == std::string::npos) text += " (" + detail + ")";
  // Line breaks become blanks so that a failure stays on one line of output.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text_cp1252_to_utf8_string(tool_os_paths(text));
}

std::string tool_os_paths(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string tool_data_failure(ResultCode code, const std::string& file) {
  std::string text = tool_failure_text(code);
  // A missing permission has two causes, told apart by whether ".lock" occurs in the failure text:
  // without it the file itself is not writable, with it another program holds the file or left its
  // lock behind.
  if (code == rc::permission_denied && text.find(".lock") == std::string::npos)
    text += "; the data file " + file + " may not be written (a read-only file, or another user's)";
  else if (code == rc::permission_denied)
    text += "; the data file " + file + " is locked: another till or tool is using it. If none is running, the lock "
            "was left by one that stopped: reorganise the file (tallyra-tool reorg " + file + ") to remove it";
  else if (code == rc::data_error)
    text += "; the records of " + file + " do not fit the dictionary (written by another one?): restore the file "
            "or the dictionary it was written with; reorganising does not repair it";
  else if (code == rc::read_error)
    text += "; the index of " + file + " does not account for every record, or the data file is cut inside a "
            "record: reorganise the file (tallyra-tool reorg " + file + ")";
  return text;
}

unsigned short tool_data_file(const std::string& name) {
  if (name.empty()) return 0;
  bool digits = true;
  for (char c : name) digits = digits && c >= '0' && c <= '9';
  // A name made only of digits is taken as a number and is not looked up as a name. With 12 files
  // "12" gives 12, while "0" and "13" give 0; a number too long for strtoul comes back as its
  // largest value and fails the range test too.
  if (digits) {
    unsigned long n = std::strtoul(name.c_str(), nullptr, 10);
    return n >= 1 && n <= file_count() ? static_cast<unsigned short>(n) : 0;
  }
  const StackMark mark = work_stack_mark();
  std::string windows = text_utf8_to_cp1252_string(name, '?');
  // The exact spelling is tried first, then one with A to Z lowered by adding 32. Accented
  // capitals are left as they are.
  unsigned short f = file_number_by_name(sv(windows));
  if (f == 0) {
    // Logical names are kept in small letters.
    for (char& c : windows) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    f = file_number_by_name(sv(windows));
  }
  work_stack_release(mark);
  return f;
}
