#pragma once
// tallyra-tool import: one record per CSV row.
#include <cstdio>
#include <string>
#include <vector>

extern const char kImportUsage[];

// One parsed CSV row and the line it starts on.
struct CsvRow {
  std::size_t line;
  std::vector<std::string> fields;
};
// The longest line a CSV file may hold, in bytes: a runtime text holds no more.
constexpr std::size_t kCsvLineLimit = 65535;
// Reads a whole CSV file; false when it cannot be read or (with its number in *too_long) when a
// line is longer than kCsvLineLimit, which is found without reading further.
bool csv_read(FILE* in, std::string* text, std::size_t* too_long);
// Splits RFC 4180 text (quoted fields may hold commas, quotes doubled and line ends; CR LF or LF
// ends a row; blank lines are skipped). False with the line of an unterminated quote in *bad_line.
bool csv_parse(const std::string& text, std::vector<CsvRow>* rows, std::size_t* bad_line);
// Runs "import [--app FOLDER] FILE CSV [--no-relations]" (arguments after the word "import").
int tool_import(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
