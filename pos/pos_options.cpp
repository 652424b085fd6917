/*
 * Sorts the command line into the till's own options and the rest, which keeps its order for the
 * runtime. Parsing stops at the first bad value, and options read before it stay set.
 */
#include "pos/pos_options.h"

#include <cstdio>
#include <cstring>

bool parse_pos_options(int argc, const char* const* argv, PosOptions* options, std::string* error) {
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    bool has_value = i + 1 < argc;
    if (i > 0 && !std::strcmp(arg, "--headless")) {
      options->headless = true;
    } else if (i > 0 && !std::strcmp(arg, "--print-layout")) {
      options->print_layout = true;
    } else if (i > 0 && !std::strcmp(arg, "--size")) {
      int w = 0, h = 0;
      char rest = 0;
      // The %c catches trailing characters: "800x600" converts two items and passes, "800x600a"
      // converts three and is refused.
      if (!has_value || std::sscanf(argv[i + 1], "%dx%d%c", &w, &h, &rest) != 2 || w < 320 || h < 240 || w > 8192 ||
          h > 8192) {
        *error = "--size takes WIDTHxHEIGHT between 320x240 and 8192x8192";
        return false;
      }
      options->width = w;
      options->height = h;
      ++i;
    } else if (i > 0 && (!std::strcmp(arg, "--script") || !std::strcmp(arg, "--screenshots"))) {
      if (!has_value || !*argv[i + 1]) {
        *error = std::string(arg) + " takes a path";
        return false;
      }
      (arg[2] == 's' && arg[3] == 'c' && arg[4] == 'r' && arg[5] == 'i' ? options->script : options->screenshots) =
          argv[++i];
    } else {
      // Keeps the argv pointer itself, so argv must outlive the options.
      options->runtime_arguments.push_back(arg);
    }
  }
  if (!options->script.empty()) options->headless = true;
  return true;
}
