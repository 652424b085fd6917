// tallyra-tool import: inserts one record per CSV row. The header line names the fields (any
// order, any subset); each value is formatted for its field as field writes do. A row that does
// not fit is reported with its line number and nothing of it is stored. The file's update
// relations run for every insert, as the till's stores run them, unless --no-relations. Without
// relations to run the rows are appended and the index built once at the end (data_file_append,
// data_file_index_records), and the data file is synced once, when it is closed.
#include "tools/tool_import.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/text/encoding.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tools/tool_eval.h"
#include "tools/tool_output.h"
#include "tools/tool_start.h"

// The 65535 in this text is kCsvLineLimit written out, so the two have to change together.
const char kImportUsage[] =
    "  import [--app FOLDER] FILE CSV [--no-relations]\n"
    "      Inserts one record per row of the CSV file into the data file FILE. The\n"
    "      header line names each field once, in any order and any subset; the values\n"
    "      are UTF-8. A row that does not fit is reported with its line number and\n"
    "      nothing of it is stored: an unknown field, a text longer than its field, a\n"
    "      number that is no plain decimal (-12.50) or too wide, fewer or more values\n"
    "      than the header names, a line that is not UTF-8. A line longer than 65535\n"
    "      bytes refuses the whole file. The first write that fails (a full disk) ends\n"
    "      the import with its cause. The file's update relations run for every\n"
    "      insert unless --no-relations. Exit status 1 when a row was refused.\n";

namespace {

// A value in Windows-1252; false when it holds a character outside it.
bool windows_text(const std::string& utf8, std::string* out) {
  // Characters outside Windows-1252 are dropped by the conversion, so converting back gives a
  // different text and the comparison fails. A euro sign survives the round trip; a Greek omega is
  // lost and the value is refused rather than stored altered.
  if (!text_is_valid_utf8(utf8.data(), utf8.size())) return false;
  *out = text_utf8_to_cp1252_string(utf8, kTextDrop);
  return text_cp1252_to_utf8_string(*out) == utf8;
}

std::string utf8_name(std::uint16_t file, std::uint16_t field) {
  const StackMark mark = work_stack_mark();
  std::string name = text_cp1252_to_utf8_string(sv_view(field_name(file, field)));
  work_stack_release(mark);
  return name;
}

// These codes end the whole import; any other failure costs only its own row.
bool io_failure(ResultCode code) {
  return code == rc::disk_io || code == rc::file_io || code == rc::read_error || code == rc::write_error;
}

bool numeric_type(char type) { return type == 'N' || type == 'L' || (type >= '1' && type <= '9'); }

// A decimal number as the data files keep it: an optional minus, digits and at most one point.
bool number_text(const std::string& text) {
  // Blanks around the number are ignored, blanks inside it are not: " -12.50 " passes and "12 5"
  // fails. For an all-blank text end wraps round to 0, but the check on i returns before end is
  // used.
  std::size_t i = text.find_first_not_of(' ');
  const std::size_t end = text.find_last_not_of(' ') + 1;
  if (i == std::string::npos) return true;  // empty: the field stays blank
  if (text[i] == '-') ++i;
  bool digit = false, point = false;
  for (; i < end; ++i) {
    if (text[i] >= '0' && text[i] <= '9') digit = true;
    else if (text[i] == '.' && !point) point = true;
    else return false;
  }
  // At least one digit is needed, so "-", "." and "-." fail while "5." and ".5" pass.
  return digit;
}

// Why a value (Windows-1252) cannot go into its field as it is; empty when it can.
std::string value_problem(std::uint16_t file, std::uint16_t field, const std::string& value) {
  // Only the form of a number is judged here; one too wide for its field is caught when
  // write_field fails in tool_import.
  if (numeric_type(field_type(file, field))) {
    if (!number_text(value)) return "the value of " + utf8_name(file, field) + " is not a number";
    return "";
  }
  // Trailing blanks do not count towards the width: in a field of 5, "ABCDE  " is measured as 5
  // and accepted. For an all-blank value npos + 1 is 0, so everything is erased and the length is
  // 0.
  std::string kept = value;
  kept.erase(kept.find_last_not_of(' ') + 1);
  if (kept.size() > field_width(file, field))
    return "the value of " + utf8_name(file, field) + " is longer than its field (" +
           std::to_string(field_width(file, field)) + " characters)";
  return "";
}

// Why the bytes of a row are no text at all; empty when they are UTF-8 without NUL bytes.
std::string text_problem(const std::vector<std::string>& fields) {
  // NUL needs a check of its own because a zero byte is valid UTF-8. All fields are searched for
  // it first, so it is the problem reported when a row has both.
  for (const std::string& field : fields)
    if (field.find('\0') != std::string::npos) return "the line holds a NUL byte";
  for (const std::string& field : fields)
    if (!text_is_valid_utf8(field.data(), field.size())) return "the line is not valid UTF-8";
  return "";
}

// Opens every other data file whose data file exists, so that update relations reach them.
void open_related_files(std::uint16_t file) {
  for (std::uint16_t f = 1; f <= file_count(); ++f) {
    // The file being imported is skipped because tool_import has already opened it, in exclusive
    // mode.
    if (f == file || data_file_is_open(f)) continue;
    const StackMark mark = work_stack_mark();
    StringValue path = data_file_path(f, dict::kind_data);
    // The existence test uses the path while it is still on the work stack; only the bool is kept
    // past the release.
    bool exists = string_value_code(path) == 0 && fs_exists(sv_view(path));
    work_stack_release(mark);
    if (exists) data_file_open(f, 0);
  }
}

}  // namespace

bool csv_read(FILE* in, std::string* text, std::size_t* too_long) {
  char chunk[4096];
  // Both counters carry over from one chunk to the next, so a line may span several chunks. Lines
  // are counted by LF alone, even inside quotes, and a CR counts as a byte of its line: byte 65535
  // is accepted and the next one stops the reading.
  std::size_t line = 1, run = 0;
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') {
        ++line;
        run = 0;
      } else if (++run > kCsvLineLimit) {
        *too_long = line;
        return false;
      }
    }
    text->append(chunk, got);
  }
  // A read error leaves *too_long untouched, which is how the caller tells it from a line that is
  // too long.
  return !std::ferror(in);
}

bool csv_parse(const std::string& text, std::vector<CsvRow>* rows, std::size_t* bad_line) {
  std::size_t line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (n >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a byte-order mark
  while (i < n) {
    CsvRow row{line, {}};
    std::string field;
    bool row_done = false;
    while (!row_done) {
      field.clear();
      if (i < n && text[i] == '"') {
        // Remembered because line advances inside the quotes; the error should point at the
        // opening quote, not at the end of the text.
        const std::size_t quote_line = line;
        ++i;
        for (;;) {
          if (i >= n) {
            *bad_line = quote_line;
            return false;
          }
          // Two quotes in a row stand for one and the value goes on, so "a""b" between its outer
          // quotes gives a"b; a single quote closes it.
          if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
        // Anything up to the next separator is kept as written.
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field += text[i++];
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field += text[i++];
      }
      row.fields.push_back(field);
      // After a comma another field always follows, even at the end of the text: "a," gives two
      // fields, the second one empty.
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      // CR LF is taken as one row end, and a CR alone ends a row as well. At the end of the text
      // neither is there, so a last row without a line end is still kept.
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
      ++line;
      row_done = true;
    }
    // A blank line parses as one empty field and is dropped, while "," gives two empty fields and
    // stays a row. The line number has advanced either way, so later messages still match the
    // file.
    if (!(row.fields.size() == 1 && row.fields[0].empty())) rows->push_back(row);
  }
  return true;
}

int tool_import(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  ToolArguments arguments;
  if (!tool_parse_arguments("import", argc, argv, {}, &arguments, err)) return tool_exit::usage;
  bool no_relations = false;
  tool_option(arguments, "--no-relations", &no_relations);
  if (arguments.words.size() != 2 || arguments.options.size() != (no_relations ? 1u : 0u)) {
    std::fprintf(err, "tallyra-tool import: expected FILE CSV [--no-relations]\n\n%s", kImportUsage);
    return tool_exit::usage;
  }
  const std::string csv_path = tool_absolute_path(arguments.words[1]);
  FILE* in = nullptr;
  if (fs_open_stream(csv_path, "rb", &in) != fs_code::ok) {
    std::fprintf(err, "tallyra-tool import: %s cannot be read\n", arguments.words[1].c_str());
    return tool_exit::startup_failed;
  }
  std::string text;
  std::size_t too_long = 0;
  const bool read = csv_read(in, &text, &too_long);
  std::fclose(in);
  if (too_long) {
    std::fprintf(err, "%s:%zu: the line is longer than %zu bytes, the longest a row may be\n",
                 arguments.words[1].c_str(), too_long, kCsvLineLimit);
    return tool_exit::startup_failed;
  }
  if (!read) {
    std::fprintf(err, "tallyra-tool import: %s cannot be read\n", arguments.words[1].c_str());
    return tool_exit::startup_failed;
  }
  std::vector<CsvRow> rows;
  std::size_t bad_line = 0;
  if (!csv_parse(text, &rows, &bad_line)) {
    std::fprintf(err, "%s:%zu: a quoted value is not closed\n", arguments.words[1].c_str(), bad_line);
    return tool_exit::startup_failed;
  }
  if (rows.empty()) {
    std::fprintf(err, "%s: no header line\n", arguments.words[1].c_str());
    return tool_exit::startup_failed;
  }
  if (tool_runtime_start(program, arguments.app, true, err) != 0) return tool_exit::startup_failed;
  if (tool_refuse_while_till_runs("import", err)) {
    tool_runtime_finish();
    return tool_exit::startup_failed;
  }
  const char* csv_name = arguments.words[1].c_str();
  int result = tool_exit::ok;
  const std::uint16_t file = tool_data_file(arguments.words[0]);
  std::vector<std::uint16_t> columns;
  if (file == 0) {
    std::fprintf(err, "tallyra-tool import: the dictionary has no data file %s\n", arguments.words[0].c_str());
    result = tool_exit::startup_failed;
  } else {
    const std::string header_problem = text_problem(rows[0].fields);
    if (!header_problem.empty()) {
      std::fprintf(err, "%s:%zu: %s\n", csv_name, rows[0].line, header_problem.c_str());
      result = tool_exit::startup_failed;
    }
    for (std::size_t c = 0; c < rows[0].fields.size() && result == tool_exit::ok; ++c) {
      const std::string& name = rows[0].fields[c];
      std::string windows;
      const StackMark mark = work_stack_mark();
      std::uint16_t field = windows_text(name, &windows) ? field_number_by_name(file, sv(windows)) : 0xFFFF;
      work_stack_release(mark);
      if (field == 0xFFFF) {
        std::fprintf(err, "%s:%zu: unknown field %s of %s\n", csv_name, rows[0].line, name.c_str(), arguments.words[0].c_str());
        result = tool_exit::startup_failed;
      }
      for (std::size_t before = 0; before < c && field != 0xFFFF; ++before) {
        if (columns[before] == field) {
          std::fprintf(err, "%s:%zu: the field %s is named twice\n", csv_name, rows[0].line, name.c_str());
          result = tool_exit::startup_failed;
        }
      }
      columns.push_back(field);
    }
  }
  std::size_t stored = 0, refused = 0;
  const bool header_accepted = file != 0 && result == tool_exit::ok;
  if (result == tool_exit::ok) {
    ResultCode code = data_file_open(file, open_flag::exclusive | open_flag::make_current);
    if (code >= 128) {
      std::fprintf(err, "tallyra-tool import: %s\n", tool_data_failure(code, arguments.words[0]).c_str());
      result = tool_exit::startup_failed;
    } else {
      const std::uint16_t group_mark = env_count(kUpdateRelationGroup);
      StackMark mark = work_stack_mark();
      std::string selector;
      if (!no_relations) {
        open_related_files(file);
        state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(file));
        code = load_update_relations(file, sv(""));
        if (code >= 128) {
          std::fprintf(err, "tallyra-tool import: the update relations do not load: %s\n", tool_failure_text(code).c_str());
          result = tool_exit::startup_failed;
        }
        selector = std::string(sv_view(update_selector(sv(""), group_mark)));
      }
      work_stack_release(mark);
      // Without update relations to run the rows are appended and the index built once at the end:
      // the same records in the same order as inserting them one by one.
      const bool bulk = result == tool_exit::ok && env_count(kUpdateRelationGroup) == group_mark;
      const std::uint32_t first_appended = data_file_control(file)->record_count;
      bool stopped = false;
      // Rows appended in bulk, in order: the last ones are gathered until their records are written.
      std::vector<std::size_t> appended;
      // A write of gathered records failed: the lost ones (the last lost of those appended) and
      // every row behind them are not stored.
      auto stop_at_lost = [&](ResultCode failure, std::uint32_t lost, std::size_t rows_behind) {
        const std::size_t first_lost = appended[appended.size() - lost];
        std::fprintf(err, "%s:%zu: %s; the import stops here, %zu rows are not stored\n", csv_name, rows[first_lost].line,
                     tool_failure_text(failure).c_str(), lost + rows_behind);
        refused += lost + rows_behind;
        result = tool_exit::startup_failed;
        stopped = true;
      };
      for (std::size_t r = 1; r < rows.size() && code < 128; ++r) {
        const CsvRow& row = rows[r];
        std::string problem;
        clear_record(file, 0);
        if (row.fields.size() > columns.size()) problem = "more values than the header names";
        else if (row.fields.size() < columns.size()) problem = "fewer values than the header names";
        else problem = text_problem(row.fields);
        for (std::size_t c = 0; c < row.fields.size() && problem.empty(); ++c) {
          std::string value;
          if (!windows_text(row.fields[c], &value)) {
            problem = "the value of " + utf8_name(file, columns[c]) + " holds a character the data files cannot keep";
            break;
          }
          problem = value_problem(file, columns[c], value);
          if (problem.empty() && (value.size() > 0xFFFF || write_field(file, columns[c], sv(value)) != 0)) {
            problem = "the value of " + utf8_name(file, columns[c]) + " does not fit the field";
            record_error(2, 0, 0, 0);
            error_detail_clear();
          }
        }
        if (!problem.empty()) {
          std::fprintf(err, "%s:%zu: %s; the row is not stored\n", csv_name, row.line, problem.c_str());
          ++refused;
          continue;
        }
        mark = work_stack_mark();
        const std::uint32_t before = data_file_live_count(file);
        std::uint32_t lost = 0;
        if (bulk) appended.push_back(r);
        ResultCode stored_code = bulk           ? data_file_gather_append(file, &lost)
                                 : no_relations ? data_file_insert(file)
                                                : store_record_with_updates(store_flag::insert, file, sv(selector), sv(""));
        work_stack_release(mark);
        if (bulk && io_failure(stored_code) && lost > 0) {
          stored -= lost - 1;  // this row was not counted yet
          stop_at_lost(stored_code, lost, rows.size() - r - 1);
          break;
        }
        if (io_failure(stored_code)) {
          // A full disk or a failing device: the rows after it would fail the same way.
          std::fprintf(err, "%s:%zu: %s; the import stops here, %zu rows are not stored\n", csv_name, row.line,
                       tool_failure_text(stored_code).c_str(), rows.size() - r);
          refused += rows.size() - r;
          result = tool_exit::startup_failed;
          stopped = true;
          break;
        }
        if (stored_code >= 128) {
          std::fprintf(err, "%s:%zu: %s\n", csv_name, row.line, tool_failure_text(stored_code).c_str());
          record_error(2, 0, 0, 0);
          error_detail_clear();
          // A failing update statement leaves the record stored.
          if (data_file_live_count(file) > before) {
            ++stored;
            std::fprintf(err, "%s:%zu: the record is stored, its update relations did not all run\n", csv_name, row.line);
          } else {
            ++refused;
          }
          result = tool_exit::startup_failed;
          continue;
        }
        ++stored;
      }
      if (bulk && !stopped) {
        std::uint32_t lost = 0;
        code = data_file_gather_flush(file, &lost);
        if (io_failure(code) && lost > 0) {
          stored -= lost;
          stop_at_lost(code, lost, 0);
        }
      }
      if (bulk) {
        code = data_file_index_records(file, first_appended);
        if (code >= 128) {
          std::fprintf(err, "tallyra-tool import: the index cannot be built: %s\n", tool_failure_text(code).c_str());
          result = tool_exit::startup_failed;
        }
      }
      code = data_file_close(file);
      // After a failed write the index cannot be written either: its cause is told already.
      if (code >= 128 && !stopped) {
        std::fprintf(err, "tallyra-tool import: %s\n", tool_failure_text(code).c_str());
        result = tool_exit::startup_failed;
      }
    }
  }
  if (refused) result = tool_exit::startup_failed;
  if (header_accepted)
    tool_printf(out, "%zu records stored, %zu rows refused\n", stored, refused);
  tool_runtime_finish();
  return result;
}
