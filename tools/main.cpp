// tallyra-tool: the application designer's command line.
#include <cstdio>
#include <cstring>

#include "tools/tool_check.h"
#include "tools/tool_eval.h"
#include "tools/tool_export.h"
#include "tools/tool_import.h"
#include "tools/tool_reorg.h"

namespace {

// The data subcommands; everything else goes to tool_main.
int data_command(int argc, char** argv, bool* handled) {
  *handled = argc >= 2;
  if (!*handled) return 0;
  const char* command = argv[1];
  if (std::strcmp(command, "export") == 0) return tool_export(argv[0], argc - 2, argv + 2, stdout, stderr);
  if (std::strcmp(command, "import") == 0) return tool_import(argv[0], argc - 2, argv + 2, stdout, stderr);
  if (std::strcmp(command, "check") == 0) return tool_check(argv[0], argc - 2, argv + 2, stdout, stderr);
  if (std::strcmp(command, "reorg") == 0) return tool_reorg(argv[0], argc - 2, argv + 2, stdout, stderr);
  *handled = false;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool handled = false;
  int status = data_command(argc, argv, &handled);
  if (handled) return status;
  status = tool_main(argc, argv, stdout, stderr);
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0))
    std::printf("\nData commands:\n%s%s%s%s", kExportUsage, kImportUsage, kCheckUsage, kReorgUsage);
  return status;
}
