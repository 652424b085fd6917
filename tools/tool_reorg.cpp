// tallyra-tool reorg: rebuilds the named data files (every data file of the dictionary when none
// is named) as the recovery tool's reorganisation does; an interrupted earlier reorganisation is
// recovered from its temporary file.
#include "tools/tool_reorg.h"

#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/mant/reorganise.h"
#include "tools/tool_eval.h"
#include "tools/tool_output.h"
#include "tools/tool_start.h"

// Rebuilds data files one after another through reorganise_file and prints a line for each. The
// runtime is started with the dictionary, the command gives up if a till runs on the folder, and
// all names are resolved to file numbers before the first file is touched. The first failure ends
// the run; files rebuilt before it stay rebuilt. Once the runtime is up, every way out passes
// through tool_runtime_finish.
const char kReorgUsage[] =
    "  reorg [--app FOLDER] [FILE...]\n"
    "      Reorganises the data files named (logical names or numbers; all of the\n"
    "      dictionary when none is named): deleted records are dropped and the indexes\n"
    "      built anew from the records. A file that another till or tool holds is\n"
    "      refused and left as it is; the lock file of one that stopped is removed. A\n"
    "      reorganisation that was interrupted is completed from its temporary file.\n"
    "      A file whose records do not fit the dictionary is refused and left as it\n"
    "      is; a record cut off at the end is dropped, the old file kept as FILE.old.\n"
    "      One line per file.\n";

int tool_reorg(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  ToolArguments arguments;
  if (!tool_parse_arguments("reorg", argc, argv, {}, &arguments, err)) return tool_exit::usage;
  if (!arguments.options.empty()) {
    std::fprintf(err, "tallyra-tool reorg: unknown option %s\n\n%s", arguments.options[0].c_str(), kReorgUsage);
    return tool_exit::usage;
  }
  // A failed start has already shut the runtime down and written its message, so this return needs
  // no tool_runtime_finish, unlike the next one.
  if (tool_runtime_start(program, arguments.app, true, err) != 0) return tool_exit::startup_failed;
  if (tool_refuse_while_till_runs("reorg", err)) {
    tool_runtime_finish();
    return tool_exit::startup_failed;
  }
  int result = tool_exit::ok;
  std::vector<std::uint16_t> files;
  // The loop goes on after an unknown name, so that each one is reported. The 0 pushed for it is
  // not used, because the result is no longer ok: "reorg 1 nosuch" leaves file 1 alone too.
  for (const std::string& name : arguments.words) {
    std::uint16_t f = tool_data_file(name);
    if (f == 0) {
      std::fprintf(err, "tallyra-tool reorg: the dictionary has no data file %s\n", name.c_str());
      result = tool_exit::startup_failed;
    }
    files.push_back(f);
  }
  // Tests the words and not the files, so the whole dictionary is taken only when nothing was
  // named. File numbers start at 1.
  if (arguments.words.empty())
    for (std::uint16_t f = 1; f <= file_count(); ++f) files.push_back(f);
  for (std::size_t i = 0; i < files.size() && result == tool_exit::ok; ++i) {
    const std::uint16_t f = files[i];
    // The name is copied into a std::string before the release, so it stays usable in the messages
    // below.
    const StackMark mark = work_stack_mark();
    const std::string name = text_cp1252_to_utf8_string(sv_view(file_logical_name(f)));
    work_stack_release(mark);
    ResultCode code = reorganise_file(f, nullptr, nullptr);
    // Any code other than 0 is a failure here, whereas data_file_open below fails only from 128
    // up. Two codes get an explanation; the others show just the failure text.
    if (code != 0) {
      const std::string why = code == rc::permission_denied
                                  ? "; another till or tool has it open: nothing was changed, run reorg again once it "
                                    "has closed the file"
                              : code == rc::data_error
                                  ? "; its records do not fit the dictionary (written by another one?): nothing was "
                                    "changed"
                                  : "";
      std::fprintf(err, "tallyra-tool reorg: %s: %s%s\n", name.c_str(), tool_failure_text(code).c_str(), why.c_str());
      result = tool_exit::startup_failed;
      break;
    }
    std::uint32_t records = 0;
    // The count is taken from the rebuilt file, opened read-only and closed again before the next
    // one is handled.
    if (data_file_open(f, open_flag::read_only) < 128) {
      records = data_file_live_count(f);
      data_file_close(f);
    }
    // An empty path means that no old copy was kept; otherwise the line names the copy, with "/"
    // as separator.
    const std::string kept = tool_os_paths(reorganise_kept_copy());
    if (kept.empty()) tool_printf(out, "%s: %u records\n", name.c_str(), static_cast<unsigned>(records));
    else
      tool_printf(out, "%s: %u records; bytes that were no whole record are kept with the old file in %s\n",
                  name.c_str(), static_cast<unsigned>(records), kept.c_str());
  }
  tool_runtime_finish();
  return result;
}
