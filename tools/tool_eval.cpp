// tallyra-tool eval.
#include "tools/tool_eval.h"


#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/text/encoding.h"
#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/number_value.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/core/last_error.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/process_arguments.h"
#include "tools/tool_output.h"
#include "tools/tool_start.h"

// Runs expressions in the till's runtime and turns each outcome into one line of text. tool_eval
// reads the options, sets up the memory pool and hooks, then starts the runtime, which calls back
// into eval_application_event and eval_startup_diagnostic. Those callbacks share three file-level
// variables with tool_eval: two must be filled before the start, and the third carries a failure
// line back out of it. After the start, expressions are evaluated in turn, and eval_result_line
// formats each result while it is still on the work stack.
const char kToolUsage[] =
    "Usage: tallyra-tool COMMAND [ARGUMENTS]\n"
    "       tallyra-tool COMMAND --help   shows the part of this text for COMMAND\n"
    "\n"
    "Commands:\n";

const char kEvalUsage[] =
    "  eval [--app FOLDER] EXPRESSION...\n"
    "      Starts the runtime as the till does (identifier TP0001) and evaluates each\n"
    "      EXPRESSION in turn; variables persist from one to the next. With --app the\n"
    "      folder is the document folder and the till's configuration files are loaded\n"
    "      from it; without it no configuration is loaded. The till's run state file is\n"
    "      never touched. One line per EXPRESSION:\n"
    "        N <number>          a number result in its 64-bit form (12.50 is N 1250)\n"
    "        T <text>            a text result (\\\\ \\r \\n \\t \\xHH for special bytes)\n"
    "        E <code>\\t<message> any other result code\n"
    "      Exit status 0 when every EXPRESSION was evaluated, 1 when the runtime could\n"
    "      not start (its E line is printed) or the output could not be written, 2 on a\n"
    "      usage error.\n";

const char kHelpUsage[] =
    "  --help\n"
    "      Shows this text.\n";

namespace {

// The runtime hands its callback just an event number, so what the callback needs to know travels
// through these variables.
bool g_load_configuration = false;
std::string g_document_folder;  // runtime form, "\" separators
std::string g_startup_line;     // result line of a failed configuration load

// The till's application events without the run state file. Before start-up the
// document folder is set, as the DPATH option makes it; after it the shop's
// configuration is loaded.
ResultCode eval_application_event(std::uint16_t event) {
  // Without --app no event has any effect, so neither the document folder nor a configuration is
  // touched.
  if (!g_load_configuration) return 0;
  // The low four bits of the event give the phase: 1 comes before start-up and 2 after it; other
  // values are accepted with 0.
  if ((event & 0xF) == 1) return env_write(env::settings, env::docpath, sv(g_document_folder));
  if ((event & 0xF) != 2) return 0;
  ResultCode code = load_pos_configuration();
  // The conversion runs only after a load that returned 0. A code from 1 to 127 skips it and is
  // returned, but is not kept as a failure line.
  if (!code) code = convert_device_code_variables();
  // Start-up shows and then clears the detail: keep the line while it names the file.
  if (code >= 128) g_startup_line = eval_result_line(code);
  return code;
}

// The till's start-up diagnostic, after keeping the line of a failed start while its detail
// (the dictionary line at fault) is still pending: start-up shows and clears it next.
ResultCode eval_startup_diagnostic(ResultCode result) {
  if (result >= 128) g_startup_line = eval_result_line(result);
  return pos_startup_diagnostic(result);
}

std::string utf8(std::string_view cp1252) { return text_cp1252_to_utf8_string(cp1252); }

// Escaping works on the single-byte text and the conversion to UTF-8 comes last, so bytes from
// 0x80 up become characters instead of \xHH. Doubling the backslash keeps a literal "\n" in the
// text apart from an escaped line feed.
std::string escaped(StringValue text) {
  std::string out;
  for (std::uint16_t i = 0; i < text.length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text.pointer[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      // Holds the longest case, such as \x1F: four characters and the terminating zero.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return utf8(out);
}

}  // namespace

// Number and text results are read from the top of the work stack, so call this before releasing
// the mark that covers the result.
std::string eval_result_line(unsigned code) {
  if (code == result_kind::number) return "N " + std::to_string(number_from_top());
  if (code == result_kind::text) return "T " + escaped(work_stack_top());
  const StackMark mark = work_stack_mark();
  const StringValue message = code_message(static_cast<ResultCode>(code));
  // The message is copied into the string before the stack is released to its mark.
  std::string line = "E " + std::to_string(code) + "\t" + utf8(sv_view(message));
  work_stack_release(mark);
  // Line breaks inside a message become blanks so that the result stays one line; the tab after
  // the code is left alone.
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

int tool_eval(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  std::string app;
  bool have_app = false;
  int first = 0;
  // Options come before the first expression, so that an expression may start with "--".
  while (first < argc && std::strncmp(argv[first], "--", 2) == 0) {
    const std::string word = argv[first];
    if (word == "--") {
      ++first;
      break;
    }
    // With "--app=shop" the name is "--app" (5 characters) and the value starts at position 6,
    // "shop". Without "=", find returns npos, the name is the whole word and the value is the next
    // argument.
    const std::string name = word.substr(0, word.find('='));
    if (name != "--app") {
      std::fprintf(err, "tallyra-tool eval: unknown option %s\n\n%s", word.c_str(), kEvalUsage);
      return tool_exit::usage;
    }
    if (have_app) {
      std::fprintf(err, "tallyra-tool eval: --app is given more than once\n");
      return tool_exit::usage;
    }
    have_app = true;
    if (name.size() < word.size()) {
      app = word.substr(name.size() + 1);
      ++first;
    } else if (first + 1 < argc) {
      app = argv[first + 1];
      first += 2;
    } else {
      // A missing value leaves app empty, as "--app=" does, and both end in the usage error below.
      ++first;
    }
    if (app.empty()) {
      std::fprintf(err, "%s", tool_needs_value("eval", "--app").c_str());
      return tool_exit::usage;
    }
  }
  if (first >= argc) {
    std::fprintf(err, "tallyra-tool eval: no expression given\n\n%s", kEvalUsage);
    return tool_exit::usage;
  }
  if (have_app) {
    // Checked before the pool and runtime are set up, so this exit has nothing to shut down.
    const std::string folder = tool_absolute_path(app);
    if (!fs_is_folder(folder)) {
      std::fprintf(err, "tallyra-tool eval: the folder %s cannot be entered\n", app.c_str());
      return tool_exit::startup_failed;
    }
  }

  pool_configure(kPosStackSize, 0xFFFF);
  if (pool_init() != 0) {
    std::fprintf(err, "tallyra-tool: the memory pool cannot be set up\n");
    return tool_exit::startup_failed;
  }
  pos_install_hooks();
  static const ApplicationHooks hooks{pos_default_language, eval_startup_diagnostic};
  runtime_set_application_hooks(&hooks);
  // The document folder goes in as the till's /DPATH option would give it.
  std::vector<std::string> arguments = {program && *program ? program : "tallyra-tool"};
  if (have_app) {
    std::string folder = app;
    std::string here;
    // A relative folder is put behind the current one: "shop" in /home/till becomes
    // /home/till/shop, then \home\till\shop after the separators are changed. If the current
    // folder cannot be read, the relative form is kept.
    if (!folder.empty() && folder[0] != '/' && fs_current_folder(&here) == fs_code::ok) folder = here + "/" + folder;
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    arguments.push_back("/DPATH:\"" + folder + "\"");
    // Must be set before runtime_start, because the phase 1 event writes it to the settings.
    g_document_folder = folder;
  }
  // These pointers refer to the strings in arguments, which must not change from here until the
  // command line has been built.
  std::vector<const char*> vector;
  for (const std::string& a : arguments) vector.push_back(a.c_str());
  // The runtime takes the process's command line as one text, program first.
  const StringValue line = process_command_line(static_cast<int>(vector.size()), vector.data());
  g_load_configuration = have_app;
  // Without --app there is no application folder to take a dictionary from, so its absence is
  // tolerated.
  const std::uint8_t options = have_app ? kPosStartOptions : static_cast<std::uint8_t>(kPosStartOptions | start_option::dictionary_optional);
  ResultCode code = runtime_start(nullptr, kCommandLineText, line, nullptr, sv(kPosIdentifier),
                                  sv(kPosDescription), options, eval_application_event);
  if (code >= 128) {
    // The kept line is used only if it carries the code that runtime_start returned. The tab in
    // the prefix makes the match exact: for code 13, "E 13\t" does not match a kept "E 130\t...".
    // Otherwise the line is built now from the code.
    const std::string line = g_startup_line.rfind("E " + std::to_string(code) + "\t", 0) == 0 ? g_startup_line : eval_result_line(code);
    tool_printf(out, "%s\n", tool_os_paths(line).c_str());
    runtime_shutdown();
    return tool_exit::startup_failed;
  }
  // A failing expression prints its E line and the loop goes on; it does not change the exit
  // status.
  for (int i = first; i < argc; ++i) {
    // Each expression starts clean: an earlier failure's record and detail are not its own.
    record_error(2, 0, 0, 0);
    error_detail_clear();
    // Taken before the argument is converted, so the release drops both expression and result, but
    // only after the result line has been printed.
    const StackMark mark = work_stack_mark();
    const StringValue expression = process_argument(argv[i]);
    const ResultCode result = expression_evaluate(expression);
    tool_printf(out, "%s\n", eval_result_line(result).c_str());
    work_stack_release(mark);
  }
  runtime_finish(eval_application_event, 0);
  return tool_exit::ok;
}
