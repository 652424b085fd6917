// tallyra-tool export: the live records of a data file in the order of one of its keys, as CSV
// (RFC 4180, CR LF line ends, UTF-8) with a header line of the field names.
#include "tools/tool_export.h"

#include <cstdlib>

#include "platform/text/encoding.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "tools/tool_eval.h"
#include "tools/tool_output.h"
#include "tools/tool_start.h"

// Dumps one data file as CSV in the order of a chosen key. tool_export checks its arguments,
// starts the runtime, looks up the file and key, opens the file for reading and writes the header.
// It then walks the records, passing each field through field_text, which strips padding and
// converts to UTF-8, and csv_field, which quotes where needed. Once the runtime has started, every
// path leads through tool_runtime_finish.
const char kExportUsage[] =
    "  export [--app FOLDER] FILE [--key N]\n"
    "      Writes the records of the data file FILE (logical name or number) in the\n"
    "      order of key N (default 1) as CSV: a header line of the field names, then\n"
    "      one line per record (RFC 4180 quoting, UTF-8). Deleted records are left out.\n"
    "      FOLDER is the application folder (default: the current folder); the data\n"
    "      files are found from it as the till finds them when started there.\n";

namespace {

// Digit type codes count as numeric too, so their leading blanks are treated as padding.
bool numeric_type(char type) { return type == 'N' || type == 'L' || (type >= '0' && type <= '9'); }

// A field's stored text without its padding: trailing blanks, and leading ones of right-aligned types.
std::string field_text(std::uint16_t file, std::uint16_t field) {
  const StackMark mark = work_stack_mark();
  StringValue value = read_field(file, field, 1);
  // The value is copied before the stack is released; a field whose value carries a code is
  // exported as empty.
  std::string text = string_value_code(value) ? std::string() : std::string(sv_view(value));
  work_stack_release(mark);
  // For an all-blank field find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  // A numeric "   12.50" becomes "12.50", while leading blanks in other types are data and stay.
  if (numeric_type(field_type(file, field))) text.erase(0, text.find_first_not_of(' '));
  return text_cp1252_to_utf8_string(text);
}

}  // namespace

// Text without a comma, quote or line break passes unchanged. Otherwise it is wrapped in quotes
// and inner quotes are doubled: 5" pipe, large becomes "5"" pipe, large".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

int tool_export(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  ToolArguments arguments;
  if (!tool_parse_arguments("export", argc, argv, {"--key"}, &arguments, err)) return tool_exit::usage;
  bool has_key = false;
  const std::string key_text = tool_option(arguments, "--key", &has_key);
  char* end = nullptr;
  const long key = has_key ? std::strtol(key_text.c_str(), &end, 10) : 1;
  // The key must be a whole number from 1 up: "2x" stops at the x and "0" is too small, so both
  // are usage errors. end is set only when --key was given, hence the has_key test before it is
  // read.
  if (arguments.words.size() != 1 || (has_key && (key < 1 || *end != '\0')) || arguments.options.size() != (has_key ? 1u : 0u)) {
    std::fprintf(err, "tallyra-tool export: expected FILE [--key N]\n\n%s", kExportUsage);
    return tool_exit::usage;
  }
  if (tool_runtime_start(program, arguments.app, true, err) != 0) return tool_exit::startup_failed;
  int result = tool_exit::ok;
  const std::uint16_t file = tool_data_file(arguments.words[0]);
  if (file == 0) {
    std::fprintf(err, "tallyra-tool export: the dictionary has no data file %s\n", arguments.words[0].c_str());
    result = tool_exit::startup_failed;
  } else if (key > key_count(file)) {
    // The key is compared with the file's key count before the file is opened, so nothing needs
    // closing here.
    std::fprintf(err, "tallyra-tool export: %s has %u keys\n", arguments.words[0].c_str(), key_count(file));
    result = tool_exit::startup_failed;
  } else {
    ResultCode code = data_file_open(file, open_flag::read_only);
    if (code >= 128) {
      std::fprintf(err, "tallyra-tool export: %s\n", tool_data_failure(code, arguments.words[0]).c_str());
      result = tool_exit::startup_failed;
    } else {
      const FileDefinition* definition = file_definition(file);
      std::string line;
      // Fields are numbered from 1; header and records use the same range, so the columns line up.
      for (std::uint16_t field = 1; field <= definition->field_count; ++field) {
        const StackMark mark = work_stack_mark();
        if (field > 1) line += ',';
        line += csv_field(text_cp1252_to_utf8_string(sv_view(field_name(file, field))));
        work_stack_release(mark);
      }
      line += "\r\n";
      bool written = tool_write(out, line);
      // Set before the first move, since the moves follow the current key.
      set_current_key(file, static_cast<std::int16_t>(key));
      // Ends at the first status other than found, or after a failed write.
      for (code = data_file_move(file, move_code::first); written && code == data_status::found;
           code = data_file_move(file, move_code::next)) {
        line.clear();
        for (std::uint16_t field = 1; field <= definition->field_count; ++field) {
          if (field > 1) line += ',';
          line += csv_field(field_text(file, field));
        }
        line += "\r\n";
        written = tool_write(out, line);
      }
      // A status below 128 is the normal end of the records; from 128 up the read failed, and the
      // rows already written remain in the output.
      if (code >= 128) {
        std::fprintf(err, "tallyra-tool export: %s\n", tool_failure_text(code).c_str());
        result = tool_exit::startup_failed;
      }
      data_file_close(file);
    }
  }
  tool_runtime_finish();
  return result;
}
