// tallyra-tool print. The runtime starts as for "eval" (with --app the shop's configuration is
// loaded from the folder); the document goes to the device, or to standard output written as a
// plain file device. Nothing of the till's run state is touched.
#include "tools/tool_print.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/output_channel.h"
#include "runtime/output/print_document.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/process_arguments.h"
#include "tools/tool_eval.h"
#include "tools/tool_start.h"

// Turns one command line into one print_document call inside a freshly started runtime. tool_print
// checks the arguments first, then sets up the pool, the hooks and the command line, and starts
// the runtime with print_application_event as its callback. The callback takes its input from the
// file-level variables, so these must be set before runtime_start. From then on a single result
// code runs through statements, data file and printing; a step is skipped once the code is not
// zero, and the last value decides the exit status.
const char kPrintUsage[] =
    "  print [--app FOLDER] [--device DEVICE] [--file FILE] [--key KEY] [--settings LIST]\n"
    "        [--condition EXPR] [--before STATEMENTS] TEMPLATE\n"
    "      Prints the template TEMPLATE as the till prints a document. The runtime starts\n"
    "      as for eval; STATEMENTS run first (to set variables); FILE (logical name or\n"
    "      number) becomes the current data file and KEY the range key (without it every\n"
    "      record is printed); LIST and EXPR are\n"
    "      the document's settings and condition. DEVICE is a device string such as\n"
    "      \"ticket.txt /LP=0\", \"LPT1\", \"COM2:9600,8,N,1\", \"WINPRN\" or a CUPS destination;\n"
    "      without it the document goes to standard output, written as a file device.\n"
    "      Exit status 0 when printed, 1 with \"E <code>\\t<message>\" on standard error\n"
    "      otherwise, 2 on a usage error.\n";

namespace {

// Written just before runtime_start and read by the callback during it; while false, the callback
// answers 0 to every event.
bool g_load_configuration = false;
std::string g_document_folder;  // runtime form
// Keeps the configuration's own result, which tool_print reports in preference to the code
// runtime_start returns.
ResultCode g_startup_code = 0;

// Only the low four bits of the event choose the action, so 0x12 is handled like 2. Event 1 stores
// the document folder; event 2 loads the configuration and, only if that gave 0, converts the
// device code variables.
ResultCode print_application_event(std::uint16_t event) {
  if (!g_load_configuration) return 0;
  if ((event & 0xF) == 1) return env_write(env::settings, env::docpath, sv(g_document_folder));
  if ((event & 0xF) != 2) return 0;
  ResultCode code = load_pos_configuration();
  if (!code) code = convert_device_code_variables();
  g_startup_code = code;
  return code;
}

// The detail is added in brackets only when the result line does not already contain it, so a file
// name is not shown twice. The line feed is written here, after that optional part.
int failure(FILE* err, ResultCode code) {
  const std::string line = eval_result_line(code);
  std::fprintf(err, "%s", line.c_str());
  const StringValue detail = error_detail_text();
  if (detail.length && line.find(std::string(sv_view(detail))) == std::string::npos)
    std::fprintf(err, " (%.*s)", static_cast<int>(detail.length), detail.pointer);
  std::fprintf(err, "\n");
  return 1;
}

// Called only before the pool and the runtime are set up, so the caller can return its result
// directly with nothing to undo.
int usage(FILE* err, const char* what) {
  std::fprintf(err, "tallyra-tool print: %s\n\nUsage:\n%s", what, kPrintUsage);
  return tool_exit::usage;
}

}  // namespace

int tool_print(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  ToolArguments arguments;
  const std::vector<std::string> values = {"--device", "--file", "--key", "--settings", "--condition", "--before"};
  if (!tool_parse_arguments("print", argc, argv, values, &arguments, err)) return tool_exit::usage;
  for (const std::string& option : arguments.options) {
    // Without "=" find gives npos and substr keeps the whole word; "--key=5" gives "--key". The
    // parser accepts unknown options, so they have to be refused here.
    const std::string name = option.substr(0, option.find('='));
    bool known = false;
    for (const std::string& v : values) known = known || v == name;
    if (!known) return usage(err, ("unknown option " + name).c_str());
  }
  if (arguments.words.size() != 1) return usage(err, "one TEMPLATE is needed");
  bool has_device = false, has_file = false;
  const std::string device = tool_option(arguments, "--device", &has_device);
  const std::string file = tool_option(arguments, "--file", &has_file);
  // No presence flag is needed: tool_parse_arguments refuses an empty value for these options, so
  // "" can only mean that the option was not given.
  const std::string key = tool_option(arguments, "--key", nullptr);
  const std::string settings = tool_option(arguments, "--settings", nullptr);
  const std::string condition = tool_option(arguments, "--condition", nullptr);
  const std::string before = tool_option(arguments, "--before", nullptr);

  pool_configure(kPosStackSize, 0xFFFF);
  if (pool_init() != 0) {
    std::fprintf(err, "tallyra-tool: the memory pool cannot be set up\n");
    return tool_exit::startup_failed;
  }
  pos_install_hooks();
  std::vector<std::string> words = {program && *program ? program : "tallyra-tool"};
  const bool have_app = !arguments.app.empty();
  if (have_app) {
    // As for the data commands, the application folder becomes the current folder, so data files
    // and relative device files are where the till has them when it is started there.
    std::string folder = tool_absolute_path(arguments.app);
    // The folder is read back after the change, so /DPATH and the document folder carry the path
    // as the file system layer reports it. On failure only the pool is up, hence pool_shutdown and
    // not runtime_shutdown.
    if (fs_set_current_folder(folder) != fs_code::ok || fs_current_folder(&folder) != fs_code::ok) {
      std::fprintf(err, "tallyra-tool print: the folder %s cannot be entered\n", arguments.app.c_str());
      pool_shutdown(true);
      return tool_exit::startup_failed;
    }
    // The runtime form uses backslashes: /srv/shop becomes \srv\shop and the word
    // /DPATH:"\srv\shop".
    for (char& c : folder)
      if (c == '/') c = '\\';
    words.push_back("/DPATH:\"" + folder + "\"");
    g_document_folder = folder;
  }
  // The pointers refer to the strings in words, so words must not grow or change between here and
  // process_command_line.
  std::vector<const char*> vector;
  for (const std::string& w : words) vector.push_back(w.c_str());
  const StringValue line = process_command_line(static_cast<int>(vector.size()), vector.data());
  g_load_configuration = have_app;
  // Without --app there may be no dictionary in the current folder, so its absence must not stop
  // the start.
  const std::uint8_t options =
      have_app ? kPosStartOptions : static_cast<std::uint8_t>(kPosStartOptions | start_option::dictionary_optional);
  ResultCode code = runtime_start(nullptr, kCommandLineText, line, nullptr, sv(kPosIdentifier), sv(kPosDescription),
                                  options, print_application_event);
  // Codes from 128 up are failures; a lower one does not stop the start. The message is written
  // before the shutdown because it reads the runtime's error detail.
  if (code >= 128) {
    const int status = failure(err, g_startup_code ? g_startup_code : code);
    runtime_shutdown();
    return status;
  }
  // Devices are classified as the till classifies them (printer names, the graphics printer).
  state_word_flag(sysvar::sys_compat, 0x80, true);
  // Everything taken from the work stack for the arguments stays valid until the release near the
  // end, which comes after the failure text has been written.
  const StackMark mark = work_stack_mark();
  if (!before.empty()) code = expression_execute(process_argument(before.c_str()));
  if (!code && has_file) {
    const std::uint16_t number = tool_data_file(file);
    if (!number) {
      report_error(rc::data_out_of_bounds, sv(file), 0);
      code = rc::data_out_of_bounds;
    } else {
      // An open result below 128 counts as opened and is then replaced by that of clear_record, so
      // it does not keep the document from being printed.
      code = data_file_open(number, open_flag::read_only | open_flag::make_current);
      if (code < 128) {
        // No current record: without --key the range key is empty and every record is printed.
        code = clear_record(number, 1);
        state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(number));
      }
    }
  }
  if (!code) {
    const std::string template_name = arguments.words[0];
    if (has_device) {
      code = print_document(process_argument(device.c_str()), process_argument(template_name.c_str()),
                            process_argument(settings.c_str()), process_argument(condition.c_str()),
                            process_argument(key.c_str()), 0, sv(""), sv(""), nullptr);
    } else {
      // Text still buffered in out must leave first, or it could appear after the document, which
      // goes through a channel of its own.
      std::fflush(out);
      OutputChannel channel = open_stream_channel(1, sv("stdout"));
      code = print_document(sv(""), process_argument(template_name.c_str()), process_argument(settings.c_str()),
                            process_argument(condition.c_str()), process_argument(key.c_str()), 0, sv(""), sv(""),
                            &channel);
      // The channel is finished only after a print that counts as done, and a failure in finishing
      // replaces the print's code so that it reaches the exit status. Closing happens in either
      // case.
      if (code <= rc::cancelled) {
        const ResultCode finished = finish_channel(&channel);
        if (finished) code = finished;
      }
      close_channel(&channel);
    }
  }
  // A cancelled print still ends with status 0; only codes above rc::cancelled are reported.
  const int status = code <= rc::cancelled ? tool_exit::ok : failure(err, code);
  work_stack_release(mark);
  std::fflush(out);
  data_files_close_all();
  runtime_finish(print_application_event, 0);
  return status;
}
