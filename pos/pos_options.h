#pragma once
// The till's own command-line options, taken out before the rest goes to the runtime:
//   --headless          the in-memory display instead of a window on the screen
//   --size WxH          the screen size (320x240 to 8192x8192)
//   --script FILE       plays an input script against the till window (headless display)
//   --screenshots DIR   the folder that the script's screenshot steps write into
//   --print-layout      writes the screen rectangle of each control and then "ready" on standard output
#include <string>
#include <vector>

struct PosOptions {
  bool headless = false;
  int width = 0, height = 0;
  std::string script;
  std::string screenshots;
  bool print_layout = false;
  std::vector<const char*> runtime_arguments;  // argv[0] and every option that is not the till's
};

// False (with a message in *error) for a malformed till option.
bool parse_pos_options(int argc, const char* const* argv, PosOptions* options, std::string* error);
