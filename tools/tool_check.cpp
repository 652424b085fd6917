// tallyra-tool check. The dictionary and the relations file are read line by line into the
// dictionary as start-up reads them, but a failing line is reported and the reading goes on;
// key lines are also checked against the record length. Then the relation entries, the
// relation-update lines and the lines of every program file ("*.PPN") are checked: data files
// named by number or logical name must exist, field references «field{file}» must name a field.
#include "tools/tool_check.h"

#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/text/encoding.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/file_lock.h"
#include "runtime/startup/app_identity.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/path_files.h"
#include "tools/tool_eval.h"
#include "tools/tool_output.h"
#include "tools/tool_start.h"

const char kCheckUsage[] =
    "  check [--app FOLDER]\n"
    "      Reads the dictionary, the relations file, the update relations and the\n"
    "      program files (*.PPN) of the application and reports every problem as\n"
    "      FILE:LINE: text (unknown field, undefined file number, bad key line), and\n"
    "      what a stopped till or tool left: stale lock files, interrupted\n"
    "      reorganisations (FILE:0).\n"
    "      Exit status 1 when there is a problem.\n";

namespace {

constexpr std::size_t kLongestLine = 0xFFFF;  // the longest runtime text
constexpr std::size_t kLongestDictionaryLine = 512;

struct Line {
  std::size_t number;
  std::string text;  // Windows-1252
  bool too_long;     // longer than a runtime text: the runtime splits it
};

struct FileLine {
  std::string file;
  std::size_t line;
};

struct Checker {
  FILE* out;
  int problems = 0;
  std::vector<FileLine> file_lines;  // where each data file is defined, by file number
  // text is Windows-1252, as the names and lines it quotes.
  void report(const std::string& file, std::size_t line, const std::string& text) {
    report_utf8(file, line, text_cp1252_to_utf8_string(text));
  }
  void report_utf8(const std::string& file, std::size_t line, const std::string& text) {
    ++problems;
    tool_printf(out, "%s:%zu: %s\n", text_cp1252_to_utf8_string(file).c_str(), line, text.c_str());
  }
};

std::string base_name(const std::string& path) {
  std::string::size_type at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The lines of a text file (line ends removed, UTF-8 lines turned to Windows-1252) as the runtime
// reads them, but never split: a line longer than a runtime text is kept whole and flagged, so
// that the numbers of the lines after it stay right. False when the file cannot be read.
bool read_lines(const std::string& path, std::vector<Line>* lines) {
  FILE* stream = nullptr;
  if (fs_open_stream(path, "rb", &stream) != fs_code::ok) return false;
  std::string text;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) text.append(chunk, got);
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) return false;
  std::size_t number = 1;
  for (std::size_t at = 0; at < text.size(); ++number) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    else if (end < text.size() && text[end] == '\n') ++at;
    if (line == "\x1A") continue;  // the old end-of-file mark
    const bool too_long = line.size() > kLongestLine;
    if (text_is_utf8_non_ascii(line.data(), line.size())) line = text_utf8_to_cp1252_string(line, '?');
    lines->push_back(Line{number, line, too_long});
  }
  return true;
}

// A file of the application found in the document folders; empty when there is none.
std::string find_application_file(const std::string& name) {
  const StackMark mark = work_stack_mark();
  std::string found;
  if (work_stack_push(env_read(env::settings, env::docpath)) == 0) {
    StringValue path = find_in_folders(work_stack_top(), sv(name));
    if (string_value_code(path) == 0) found = std::string(sv_view(path));
  }
  work_stack_release(mark);
  return found;
}

void clear_error() {
  record_error(2, 0, 0, 0);
  error_detail_clear();
}

bool is_digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0xC0;
}

// The data file a file part of a reference names (number or logical name); 0 when none.
std::uint16_t file_of(const std::string& part) {
  if (is_digits(part)) {
    unsigned long n = std::stoul(part.substr(0, 6));
    return n >= 1 && n <= file_count() ? static_cast<std::uint16_t>(n) : 0;
  }
  const StackMark mark = work_stack_mark();
  std::uint16_t f = file_number_by_name(sv(part));
  if (f == 0) {
    std::string small = part;
    for (char& c : small) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    f = file_number_by_name(sv(small));
  }
  work_stack_release(mark);
  return f;
}

// Reports every field reference «field{file}» of a text that names no field.
void check_references(Checker* checker, const std::string& file, std::size_t line, const std::string& text) {
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    std::size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    std::string inside = text.substr(open + 1, close - open - 1);
    std::size_t start = open;
    while (start > 0 && name_character(text[start - 1])) --start;
    std::string field = text.substr(start, open - start);
    if (field.empty() || inside.empty()) continue;  // not a reference, or one of the current file
    bool plain = true;
    for (char c : inside) plain = plain && name_character(c);
    if (!plain) continue;
    std::uint16_t target = file_of(inside);
    if (target == 0) {
      checker->report(file, line, (is_digits(inside) ? "undefined file number " : "undefined data file ") + inside +
                                      " in " + field + "{" + inside + "}");
      continue;
    }
    const StackMark mark = work_stack_mark();
    std::string reference = field + "{" + inside + "}";
    FieldReference parsed = field_reference(sv(reference));
    work_stack_release(mark);
    clear_error();
    if (parsed.code != 0) checker->report(file, line, "unknown field " + field + " of data file " + inside);
  }
}

// The dictionary's line type: category 0 file/field, 1 key, 2 relation, 3 other; r the offset of its file.
int line_category(const std::string& line, int* r) {
  int t = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    char c = i < line.size() ? line[i] : '0';
    t = t * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  int category = t == 0 ? 0 : (t - 1) / 30;
  *r = t == 0 ? 0 : (t - 1) - 30 * category;
  return category;
}

// Key segments of a key line: groups of seven digits after "<" (the last character is no part of them).
bool key_groups(const std::string& line, std::vector<std::pair<int, int>>* groups) {
  std::string::size_type at = line.find('<');
  if (at == std::string::npos) return false;
  std::size_t i = at + 1;
  while (groups->size() < 5 && i + 7 < line.size()) {
    std::string group = line.substr(i, 7);
    if (!is_digits(group)) break;
    groups->push_back({std::stoi(group.substr(0, 4)), std::stoi(group.substr(4, 3))});
    i += 7;
  }
  return !groups->empty();
}

void report_long_line(Checker* checker, const std::string& file, const Line& line) {
  if (line.too_long)
    checker->report(file, line.number, "the line is longer than " + std::to_string(kLongestLine) +
                                           " bytes, the longest the runtime reads as one line");
}

// A field line's width (columns 9 to 11) and type letter (column 13).
void check_field_line(Checker* checker, const std::string& file, const Line& line) {
  std::string field = line.text.size() > 14 ? line.text.substr(14) : std::string();
  field.erase(field.find_last_not_of(" \t") + 1);
  const std::string width = line.text.size() >= 12 ? line.text.substr(9, 3) : std::string();
  // The loader's own judgement, so that check names exactly the lines a till refuses.
  const std::uint16_t fault = dictionary_field_line_fault(sv(line.text));
  if (fault == field_line_fault::width)
    checker->report(file, line.number, "the field " + field + " has the width \xAB" + width +
                                           "\xBB: columns 10 to 12 must hold three digits from 001 to 999");
  const char type = line.text.size() > 13 ? line.text[13] : ' ';
  if (fault == field_line_fault::type)
    checker->report(file, line.number, "the field " + field + " has the unknown type \xAB" + std::string(1, type) +
                                           "\xBB (types: " + kFieldTypeLetters + ", or a character below A for a number)");
}

// A till refuses a malformed field line; check reports it and goes on as if the field were there,
// with non-digits of its width read as 0, so the lines after it are judged against the record
// the dictionary's writer meant rather than reported again.
void define_field_as_read(const std::string& text) {
  std::uint16_t width = 0;
  for (std::size_t i = 9; i < 12; ++i) {
    const char c = i < text.size() ? text[i] : '0';
    width = static_cast<std::uint16_t>(width * 10 + (c >= '0' && c <= '9' ? c - '0' : 0));
  }
  const char type = text.size() > 13 ? text[13] : ' ';
  std::string name = text.size() > 14 ? text.substr(14) : std::string();
  name.erase(name.find_last_not_of(" \t") + 1);
  const StackMark mark = work_stack_mark();
  define_field(sv(name), width, type);
  work_stack_release(mark);
  clear_error();
}

// After the dictionary: every data file has fields and a name of its own.
void check_files(Checker* checker) {
  for (std::uint16_t f = 1; f <= file_count() && f <= checker->file_lines.size(); ++f) {
    const FileLine& where = checker->file_lines[f - 1];
    const StackMark mark = work_stack_mark();
    const std::string name(sv_view(file_logical_name(f)));
    work_stack_release(mark);
    const FileDefinition* definition = file_definition(f);
    if (definition && definition->field_count == 0) checker->report(where.file, where.line, "the data file " + name + " has no fields");
    for (std::uint16_t before = 1; before < f; ++before) {
      const StackMark other_mark = work_stack_mark();
      const bool same = fs_names_equal(sv_view(file_logical_name(before)), name);
      work_stack_release(other_mark);
      if (same) {
        const FileLine& first = checker->file_lines[before - 1];
        checker->report(where.file, where.line, "the data file " + name + " is defined twice (first on line " +
                                                    std::to_string(first.line) + " of " + first.file + ")");
        break;
      }
    }
  }
}

// Left behind by a till or tool that stopped: a lock file nobody holds, a reorganisation's
// temporary file.
void check_leftovers(Checker* checker) {
  for (std::uint16_t f = 1; f <= file_count(); ++f) {
    const StackMark mark = work_stack_mark();
    const std::string name(sv_view(file_logical_name(f)));
    StringValue lock = file_lock_path(f);
    const std::string lock_path = string_value_code(lock) ? std::string() : std::string(sv_view(lock));
    StringValue tmp = data_file_path(f, dict::kind_tmp);
    const std::string tmp_path = string_value_code(tmp) ? std::string() : std::string(sv_view(tmp));
    work_stack_release(mark);
    if (file_lock_is_stale(f))
      checker->report(base_name(lock_path), 0, "a stale lock of " + name + ": no till or tool holds it (one stopped "
                                               "without closing the file); reorganise the file (tallyra-tool reorg " +
                                               name + ") to remove it");
    if (!tmp_path.empty() && fs_exists(tmp_path))
      checker->report(base_name(tmp_path), 0, "an interrupted reorganisation of " + name +
                                              ": run tallyra-tool reorg " + name + " to complete it");
  }
}

struct RelationLine {
  std::string file;
  std::size_t line;
  std::uint16_t source;
  std::string text;
};

// Reads one dictionary file into the dictionary, reporting failing lines; relation lines are kept for later.
void load_dictionary_file(Checker* checker, const std::string& path, DictionaryLoadState* state,
                          std::vector<RelationLine>* relations) {
  const std::string name = base_name(path);
  std::vector<Line> lines;
  if (!read_lines(path, &lines)) {
    checker->report(name, 0, "cannot be read");
    return;
  }
  for (const Line& whole : lines) {
    Line line = whole;
    if (line.text.size() > kLongestDictionaryLine) {
      checker->report(name, line.number, "the line is longer than " + std::to_string(kLongestDictionaryLine) +
                                             " characters; only its first " + std::to_string(kLongestDictionaryLine) +
                                             " are read");
      line.text.resize(kLongestDictionaryLine);
    }
    int r = 0;
    const int category = line_category(line.text, &r);
    const std::uint16_t target = static_cast<std::uint16_t>(state->base + r + 1);
    const std::uint16_t files_before = file_count();
    const StackMark mark = work_stack_mark();
    ResultCode code = dictionary_load_line(sv(line.text), state);
    work_stack_release(mark);
    clear_error();
    if (file_count() > files_before) checker->file_lines.push_back(FileLine{name, line.number});
    const bool field_line = category == 0 && line.text.find('*') == std::string::npos &&
                            line.text.find_first_not_of(" \t") != std::string::npos;
    const bool malformed_field = field_line && dictionary_field_line_fault(sv(line.text)) != field_line_fault::none;
    if (field_line && (code < 128 || malformed_field)) check_field_line(checker, name, line);
    if (malformed_field && file_count() > 0) define_field_as_read(line.text);
    if (category == 0 && code >= 128) {
      bool file_line = line.text.find('*') != std::string::npos;
      if (!malformed_field)  // reported above, in its own words
        checker->report(name, line.number, file_line ? "more than 30 data files" : "a field line before any file line");
    } else if (category == 1) {
      std::vector<std::pair<int, int>> groups;
      if (target > file_count()) {
        checker->report(name, line.number, "key line for undefined file number " + std::to_string(target));
      } else if (!key_groups(line.text, &groups) || code >= 128) {
        checker->report(name, line.number, "bad key line: expected \xAB<\xBB and groups of a four-digit start and a three-digit length");
      } else {
        const std::uint16_t length = record_length(target);
        for (auto [start, size] : groups) {
          if (start < 1 || size < 1 || start - 1 + size > length)
            checker->report(name, line.number,
                            "bad key line: the segment " + std::to_string(start) + "," + std::to_string(size) +
                                " lies outside the record of " + std::to_string(length) + " bytes");
        }
      }
    } else if (category == 2) {
      if (code >= 128 || target > file_count()) {
        checker->report(name, line.number, "relation line for undefined file number " + std::to_string(target));
      } else {
        std::string::size_type colon = line.text.find(':');
        relations->push_back(RelationLine{name, line.number, target,
                                          colon == std::string::npos ? std::string() : line.text.substr(colon + 1)});
      }
    } else if (code >= 128) {
      checker->report_utf8(name, line.number, tool_failure_text(code));
    }
  }
}

// Relation entries «tRrKk=expression»: the target file and its key must exist, the expression's fields too.
void check_relation_line(Checker* checker, const RelationLine& relation) {
  const StackMark mark = work_stack_mark();
  StringValue text{relation.text.data(), static_cast<std::uint16_t>(relation.text.size())};
  std::uint32_t cursor = 0;
  StringValue item;
  std::vector<std::string> entries;
  while (list_item_next(text, ':', &cursor, &item)) entries.emplace_back(sv_view(item));
  work_stack_release(mark);
  for (std::string entry : entries) {
    entry.erase(0, entry.find_first_not_of(' '));
    std::size_t i = 0;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i;
    if (i == 0 || i >= entry.size() || entry[i] != 'R') continue;  // not a relation entry
    std::string target_text = entry.substr(0, i);
    std::size_t k = entry.find('K', i);
    std::size_t equals = entry.find('=', i);
    std::uint16_t target = file_of(target_text);
    if (target == 0) {
      checker->report(relation.file, relation.line, "undefined file number " + target_text + " in the relation " + entry.substr(0, equals));
      continue;
    }
    if (k != std::string::npos && equals != std::string::npos && k < equals) {
      std::string key_text = entry.substr(k + 1, equals - k - 1);
      if (!is_digits(key_text) || std::stoi(key_text.substr(0, 4)) < 1 || std::stoi(key_text.substr(0, 4)) > key_count(target))
        checker->report(relation.file, relation.line, "the relation " + entry.substr(0, equals) + " names key " + key_text +
                                                          " of a data file with " + std::to_string(key_count(target)) + " keys");
    }
    if (equals != std::string::npos) check_references(checker, relation.file, relation.line, entry.substr(equals + 1));
  }
}

// Update relation lines: two digits of a defined data file, two digits of the update number, a statement.
void check_update_relations(Checker* checker, const std::string& path) {
  const std::string name = base_name(path);
  std::vector<Line> lines;
  if (!read_lines(path, &lines)) return;
  for (const Line& line : lines) {
    report_long_line(checker, name, line);
    if (line.text.find_first_not_of(" \t") == std::string::npos) continue;
    std::string number = line.text.substr(0, 2), update = line.text.size() >= 4 ? line.text.substr(2, 2) : "";
    for (char& c : number) c = c == ' ' ? '0' : c;
    for (char& c : update) c = c == ' ' ? '0' : c;
    if (!is_digits(number) || std::stoi(number) < 1 || std::stoi(number) > file_count()) {
      checker->report(name, line.number, "undefined file number " + line.text.substr(0, 2));
      continue;
    }
    if (update.size() != 2 || !is_digits(update)) {
      checker->report(name, line.number, "characters 3 and 4 must hold the update number");
      continue;
    }
    check_references(checker, name, line.number, line.text.substr(4));
  }
}

void check_program_file(Checker* checker, const std::string& path) {
  const std::string name = base_name(path);
  std::vector<Line> lines;
  if (!read_lines(path, &lines)) {
    checker->report(name, 0, "cannot be read");
    return;
  }
  for (const Line& line : lines) {
    report_long_line(checker, name, line);
    check_references(checker, name, line.number, line.text);
    // The data files a program opens: FD$ names one, OPEN$ a file-set list of «file» or «file;flags».
    if (line.text.size() < 4) continue;
    const std::string text = line.text.substr(3);
    for (const char* option : {"FD$", "OPEN$"}) {
      const StackMark mark = work_stack_mark();
      StringValue value = option_value(sv(text), sv(option), option_mode::unquoted);
      std::vector<std::string> files;
      std::uint32_t cursor = 0;
      StringValue item;
      while (string_value_code(value) == 0 && value.length && list_item_next(value, ',', &cursor, &item)) {
        std::string file(sv_view(text_trim(item, trim::both)));
        file = file.substr(0, file.find(';'));
        if (!file.empty()) files.push_back(file);
      }
      work_stack_release(mark);
      for (const std::string& file : files)
        if (file_of(file) == 0)
          checker->report(name, line.number, std::string(is_digits(file) ? "undefined file number " : "undefined data file ") +
                                                 file + " in " + option);
    }
  }
}

}  // namespace

int tool_check(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  ToolArguments arguments;
  if (!tool_parse_arguments("check", argc, argv, {}, &arguments, err)) return tool_exit::usage;
  if (!arguments.words.empty() || !arguments.options.empty()) {
    std::fprintf(err, "tallyra-tool check: no arguments expected besides --app\n\n%s", kCheckUsage);
    return tool_exit::usage;
  }
  if (tool_runtime_start(program, arguments.app, false, err) != 0) return tool_exit::startup_failed;
  Checker checker{out, 0, {}};
  std::string prefix(sv_view(application_prefix()));
  prefix = prefix.substr(0, 2);
  const std::string dictionary = find_application_file(prefix + "DICC.DAT");
  std::vector<RelationLine> relations;
  dictionary_reset();
  if (dictionary.empty()) {
    checker.report(prefix + "DICC.DAT", 0, "not found in the document folders");
  } else {
    const StackMark mark = work_stack_mark();
    if (work_stack_push(env_read(env::settings, env::docpath)) == 0) {
      DictionaryLoadState state{0, 0, 0, work_stack_top()};
      load_dictionary_file(&checker, dictionary, &state, &relations);
      dictionary_complete_keys();
      check_files(&checker);
      check_leftovers(&checker);
      const std::string relation_file = find_application_file(prefix + "REL.DAT");
      if (!relation_file.empty()) {
        DictionaryLoadState relation_state{0, 0, 0, work_stack_top()};
        load_dictionary_file(&checker, relation_file, &relation_state, &relations);
      }
    }
    work_stack_release(mark);
    for (const RelationLine& relation : relations) check_relation_line(&checker, relation);
    for (const char* item : {"RELUP.DAT", "RELUPSQL.DAT"}) {
      const std::string path = find_application_file(prefix + item);
      if (!path.empty()) check_update_relations(&checker, path);
    }
  }
  std::vector<FsEntry> programs;
  fs_find_entries("*.PPN", fs_find::files, &programs);
  for (const FsEntry& entry : programs) check_program_file(&checker, entry.name);
  tool_printf(out, checker.problems == 1 ? "%d problem\n" : "%d problems\n", checker.problems);
  tool_runtime_finish();
  return checker.problems ? 1 : tool_exit::ok;
}
