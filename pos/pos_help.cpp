/*
 * Holds the usage text and scans the raw arguments for a help word, which pos_main does before
 * parsing options, so help is shown even when another argument is wrong.
 */
#include "pos/pos_help.h"

#include <cctype>
#include <string>

const char kPosHelp[] =
    "Usage: tallyra [OPTIONS]\n"
    "Tallyra for Windows: the till, started on the shop in the current folder.\n"
    "\n"
    "Options of the till:\n"
    "  --headless          draw on an in-memory display instead of a window\n"
    "  --size WxH          the screen size, from 320x240 to 8192x8192\n"
    "  --script FILE       play an input script against the till window (headless)\n"
    "  --screenshots DIR   the folder the script's screenshot steps write into\n"
    "  /? or --help        show this text\n"
    "\n"
    "Options of the runtime, written /NAME:value, -NAME=value or --NAME=value:\n"
    "  APNAME   the application name instead of TP0001\n"
    "  DPATH    the application folder, used when the program folder holds no dictionary\n"
    "  TRACE    the trace flags (a number; bit 1 is always on)\n"
    "  FILE     the file that output devices write to\n"
    "  MODE     the mode of the output devices\n"
    "Any other named option is kept for the application, which may read it from its\n"
    "expressions.\n";

bool pos_help_asked(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i] ? argv[i] : "";
    std::size_t start = 0;
    // The double dash is tested first; taken as a single dash, "--help" would yield the name
    // "-HELP" and not match.
    if (word.compare(0, 2, "--") == 0) start = 2;
    else if (!word.empty() && (word[0] == '/' || word[0] == '-')) start = 1;
    else continue;
    // For "-HELP:YES" start is 1 and the colon is at 5, so four characters, "HELP", remain. With
    // no separator the count is huge and substr stops at the end of the word.
    std::string name = word.substr(start, word.find_first_of(":=", start) - start);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "?" || name == "HELP") return true;
  }
  return false;
}
