// tallyra-tool: the application designer's command line.
#include <cstdio>

#include "tools/tool_eval.h"

int main(int argc, char** argv) { return tool_main(argc, argv, stdout, stderr); }
