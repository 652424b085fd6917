/*
 * Builds the About text and the numbered help pages and shows both in message boxes. The About
 * path fills a message format with ten values taken from constants, the environment store and the
 * application folders. The help path looks for a file in the document and help folders, gathers
 * the lines of one page through the store's line queue, and splits them into caption and body. The
 * public functions take a work stack mark on entry and settle it on leaving, so a text outlives
 * its function only when it is returned or kept.
 */
#include "runtime/startup/about_help.h"

#include <cstdio>

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/app_identity.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/startup/path_files.h"

namespace {
// Used when the catalogue in force has no About format: names the same ten items.
constexpr char kDefaultAboutFormat[] =
    "(c) %s %s\r\nVersi\xF3n %s.%s  Idioma %s  %s\r\nBuild %s\r\nPrograma: %s\r\nDocumentos: %s\r\nDatos: %s";

// The first blank-separated word of the command line, one pair of quotes removed.
StringValue program_name() {
  StringValue line = command_line();
  StringValue word = line;
  if (line.length && line.pointer[0] == '"') {
    // Starting at 1 skips the opening quote. For "ab" in quotes the loop stops at 3 and the slice
    // takes 2 characters from position 1; without a closing quote the word runs to the end of the
    // line.
    std::uint16_t end = 1;
    while (end < line.length && line.pointer[end] != '"') ++end;
    word = string_value_slice(line, 1, static_cast<std::uint16_t>(end - 1));
  } else {
    std::uint16_t end = 0;
    while (end < line.length && line.pointer[end] != ' ') ++end;
    word = string_value_slice(line, 0, end);
  }
  return word;
}

// The number field of a help line for a page (two digits up to 100, four above), blanks read as zeros.
bool line_is_on_page(StringValue line, std::uint16_t page, StringValue* text) {
  // Page 7 matches a field of "07" or " 7", page 120 one of "0120" or " 120". A line shorter than
  // the field belongs to no page.
  std::uint16_t width = page > 100 ? 4 : 2;
  if (line.length < width) return false;
  unsigned number = 0;
  for (std::uint16_t i = 0; i < width; ++i) {
    char c = line.pointer[i];
    if (c == ' ') c = '0';
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  // The text begins one character behind the field, and that separator is not checked: in "07
  // Title" the slice starts at position 3.
  if (number != page) return false;
  *text = string_value_slice(line, static_cast<std::int16_t>(width + 1), 0xFFFF);
  return true;
}
}  // namespace

// Works in one pass: literal runs are collected between start and the next sequence, and each
// sequence appends its run together with the replacement. Inserted arguments are not scanned
// again, so a "%s" inside an argument stays as it is.
StringValue format_text_arguments(StringValue format, const StringValue* arguments, std::uint16_t count) {
  StackMark mark = work_stack_mark();
  ResultCode code = string_value_code(format);
  if (code) return string_value_error(code);
  StringValue result = sv("");
  std::uint16_t next = 0;
  std::uint16_t start = 0;
  // Appends the literal run up to end and then extra, leaving the grown text on top of the work
  // stack. Once code is set it does nothing, which keeps the first error.
  auto flush = [&](std::uint16_t end, StringValue extra) {
    if (code) return;
    // The piece is cut directly: a 16-bit signed slice start would count a start past 32,767 from the end.
    code = work_stack_concat(result, StringValue{format.pointer + start, static_cast<std::uint16_t>(end - start)});
    if (!code) code = work_stack_concat(work_stack_top(), extra);
    if (!code) result = work_stack_top();
  };
  // The bound leaves a "%" in the last position out of the test, since it has no following
  // character; the closing flush copies it as plain text.
  for (std::uint16_t i = 0; i + 1 < format.length && !code; ++i) {
    if (format.pointer[i] != '%') continue;
    char kind = format.pointer[i + 1];
    if (kind == 's') {
      // An argument that is missing or carries an error is replaced by the empty text. The counter
      // moves on in either case, so later arguments keep their places.
      StringValue argument = next < count ? arguments[next] : sv("");
      ++next;
      flush(i, string_value_code(argument) ? sv("") : argument);
    } else if (kind == '%') {
      flush(i, sv("%"));
    } else {
      continue;
    }
    // With "A%sB" and the argument "xy", the flush at i = 1 gives "Axy", start becomes 3, and the
    // two increments of i continue the scan at "B", which the closing flush appends.
    start = static_cast<std::uint16_t>(i + 2);
    ++i;
  }
  flush(format.length, sv(""));
  if (code) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  return work_stack_return(mark, result);
}

StringValue about_text(StringValue text) {
  StackMark mark = work_stack_mark();
  StringValue format = message_text(sv("0076"));
  if (string_value_code(format) || format.length == 0) format = sv(kDefaultAboutFormat);
  char build[8];
  // A 16-bit number has at most five digits, so it fits the eight bytes with its terminator.
  std::snprintf(build, sizeof build, "%u", static_cast<unsigned>(kRuntimeBuild));
  // The order is fixed by the "%s" places of the format. In the default format, items three and
  // four print as "2.20.0".
  StringValue arguments[10] = {
      sv(kRuntimeYear),
      env_read(env::settings, env::apdesc),
      sv(kRuntimeVersion),
      sv("0"),
      env_read(env::settings, env::langmodule),
      text,
      sv(build),
      program_name(),
      app_path(app_path_kind::def),
      app_path(app_path_kind::data),
  };
  // Keep the store's texts safe from later store writes by copying them first.
  for (StringValue& argument : arguments) {
    // If the push fails, the argument keeps pointing at its original text.
    if (work_stack_push(string_value_code(argument) ? sv("") : argument) == 0) argument = work_stack_top();
  }
  return work_stack_return(mark, format_text_arguments(format, arguments, 10));
}

ResultCode show_about(StringValue text) {
  StackMark mark = work_stack_mark();
  StringValue body = about_text(text);
  ResultCode code = string_value_code(body);
  if (!code) {
    StringValue caption = message_text(sv("0075"));
    if (!string_value_code(caption)) code = show_message(caption, body);
  }
  // Released only after the box has been shown, because body and caption may lie above the mark.
  work_stack_release(mark);
  return code;
}

StringValue help_file_path(StringValue name) {
  StackMark mark = work_stack_mark();
  StringValue file = name;
  if (name.length == 0) {
    char buffer[16];
    StringValue prefix = application_prefix();
    // The prefix is a pointer with a length, hence the precision. At most 4 characters plus
    // "HELP.HLP" and the terminator take 13 of the 16 bytes; "TP" gives "TPHELP.HLP".
    std::snprintf(buffer, sizeof buffer, "%.*sHELP.HLP", static_cast<int>(prefix.length > 4 ? 4 : prefix.length),
                  prefix.pointer ? prefix.pointer : "");
    if (work_stack_push(sv(buffer))) return work_stack_return(mark, sv(""));
    file = work_stack_top();
  }
  StringValue docs = env_read(env::settings, env::docpath);
  // Both entries are joined into one comma list with the document folders in front: "C:\A,C:\B"
  // and "C:\H" become "C:\A,C:\B,C:\H".
  if (work_stack_concat(docs, sv(","))) return work_stack_return(mark, sv(""));
  StringValue folders = work_stack_top();
  if (work_stack_concat(folders, env_read(env::settings, env::helppath))) return work_stack_return(mark, sv(""));
  folders = work_stack_top();
  StringValue found = find_in_folders(folders, file);
  if (found.length == 0) found = find_in_folders(folders, localised_file_name(file, -1));
  if (string_value_code(found) || found.length == 0) return work_stack_return(mark, sv(""));
  bool has_folder = false;
  for (std::uint16_t i = 0; i < found.length; ++i)
    if (found.pointer[i] == '\\' || found.pointer[i] == ':' || found.pointer[i] == '/') has_folder = true;
  // A bare file name gets the current folder put before it. If that cannot be built, the bare name
  // is returned.
  if (!has_folder) {
    StringValue here = current_folder();
    if (!string_value_code(here) && !work_stack_concat(here, sv("\\")) && !work_stack_concat(work_stack_top(), found))
      found = work_stack_top();
  }
  return work_stack_return(mark, found);
}

ResultCode help_page_read(StringValue path, std::uint16_t page, StringValue* caption, StringValue* text) {
  StackMark mark = work_stack_mark();
  std::uint16_t channel = file_open(path, file_mode::read_only | file_mode::quiet);
  if (channel >= kFileChannelCount) {
    work_stack_release(mark);
    return rc::file_not_found;
  }
  // The page's lines go through the line queue of the environment store.
  env_pop_to(env::fileln, 0);
  ResultCode code = 0;
  for (;;) {
    // The line's entries are dropped on each round, so the stack does not grow with the file. The
    // content has to be pushed to the queue before that release.
    StackMark line_mark = work_stack_mark();
    StringValue line = file_read_line_value(channel);
    // Any error value ends the loop without setting code, so the lines gathered so far still form
    // the page.
    if (string_value_code(line)) break;
    StringValue content;
    if (line_is_on_page(line, page, &content)) code = env_push(env::fileln, content);
    work_stack_release(line_mark);
    if (code) break;
  }
  file_close(channel);
  if (!code && env_count(env::fileln) == 0) code = rc::file_not_found;
  StringValue head = sv("");
  StringValue body = sv("");
  if (!code) {
    head = env_take(env::fileln);
    while (!code && env_count(env::fileln)) {
      StringValue next = env_take(env::fileln);
      code = string_value_code(next);
      // Puts the base for the next piece on top of the stack: the body with a line break, or an
      // empty text at first. The lines "Title", "a" and "b" give the caption "Title" and the body
      // "a", CR LF, "b".
      if (!code) code = body.length ? work_stack_concat(body, sv("\r\n")) : work_stack_push(sv(""));
      if (!code) code = work_stack_concat(work_stack_top(), next);
      if (!code) body = work_stack_top();
    }
  }
  env_pop_to(env::fileln, 0);
  if (code) {
    work_stack_release(mark);
    return code;
  }
  // The null pointer ends the list. Both texts must outlive the mark, unlike the other entries
  // made here; on the earlier error returns the caller's two variables stay untouched.
  StringValue* keep[] = {&head, &body, nullptr};
  code = work_stack_keep(mark, keep);
  *caption = head;
  *text = body;
  return code;
}

ResultCode show_help_page(StringValue reference) {
  StackMark mark = work_stack_mark();
  // In "TPHELP.HLP,12" the first item is the file and the second the page. An empty first item
  // selects the application's own help file.
  StringValue path = help_file_path(list_item(reference, ',', 1));
  std::uint16_t page = static_cast<std::uint16_t>(text_to_int(list_item(reference, ',', 2)));
  StringValue caption, text;
  ResultCode code = path.length ? help_page_read(path, page, &caption, &text) : rc::file_not_found;
  if (!code) code = show_message(caption, text);
  work_stack_release(mark);
  return code;
}
