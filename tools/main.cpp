// tallyra-tool: the application designer's command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/tool_check.h"
#include "tools/tool_eval.h"
#include "tools/tool_export.h"
#include "tools/tool_form.h"
#include "tools/tool_import.h"
#include "tools/tool_output.h"
#include "tools/tool_print.h"
#include "tools/tool_reorg.h"
#include "tools/tool_sql.h"

namespace {

using Command = int (*)(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);

// One row ties a command's name to its function and help section, so a new row is enough for
// dispatch, the full usage text and per-command help.
struct CommandEntry {
  const char* name;
  Command run;
  const char* usage;
};

const CommandEntry kCommands[] = {
    {"eval", tool_eval, kEvalUsage},       {"export", tool_export, kExportUsage}, {"import", tool_import, kImportUsage},
    {"check", tool_check, kCheckUsage},    {"reorg", tool_reorg, kReorgUsage},   {"print", tool_print, kPrintUsage},
    {"form", tool_form, kFormUsage},       {"sql", tool_sql, kSqlUsage},
};

std::string full_usage() {
  std::string text = kToolUsage;
  for (const CommandEntry& command : kCommands) text += command.usage;
  return text + kHelpUsage;
}

// The bare word help counts only as the first argument; after a command name it is an ordinary
// argument.
bool is_help(const char* word) {
  return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 || std::strcmp(word, "help") == 0;
}

}  // namespace

// Requested help goes to stdout with status ok, while a missing or unknown command prints the same
// text to stderr with the usage status. Paths that write results to stdout return through
// tool_output_end, which has the last word on the exit status.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(full_usage().c_str(), stderr);
    return tool_exit::usage;
  }
  if (is_help(argv[1])) {
    tool_write(stdout, full_usage());
    return tool_output_end(stdout, stderr, tool_exit::ok);
  }
  for (const CommandEntry& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    // "COMMAND --help" among the options shows the command's own section. The options end at
    // "--", and for eval at its first expression (which may well read "-h").
    const bool options_first = command.run == tool_eval;
    for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
      // So "eval -h" evaluates -h as an expression, whereas "check -h" prints the help of check.
      if (options_first && std::strncmp(argv[i], "--", 2) != 0) break;
      if (std::strcmp(argv[i], "--help") == 0 || (!options_first && std::strcmp(argv[i], "-h") == 0)) {
        tool_write(stdout, command.usage);
        return tool_output_end(stdout, stderr, tool_exit::ok);
      }
    }
    // The command sees only what follows its name; argv[0] is passed separately as the program.
    const int status = command.run(argv[0], argc - 2, argv + 2, stdout, stderr);
    return tool_output_end(stdout, stderr, status);
  }
  std::fprintf(stderr, "tallyra-tool: unknown command %s\n\n%s", argv[1], full_usage().c_str());
  return tool_exit::usage;
}
