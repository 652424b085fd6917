// Template loading. The lines of a loaded template are entries of environment group 8,
// pushed behind whatever the caller already holds there, so a document printed from inside
// another document's run keeps the outer template intact; the caller pops them again.
// Includes are followed to a fixed depth, so a template that includes itself ends.
#include "runtime/output/print_template.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/file_channel.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/path_files.h"

namespace {

constexpr std::uint16_t kOriginDevices = 21;
// A switch is recognised only under a name in this list: template_switch never finds an unlisted
// one, and its text stays part of the preceding switch's value.
constexpr std::string_view kSwitchNames[] = {"ATEND$",   "BRKEND$",    "BREAK$",     "COND$",     "MAXLINE%", "LINESTEP%",
                                             "EXTRASTEP%", "TOTALBASE%", "CONTINUE%", "WD",       "TITLE$"};

// Characters other than digits are skipped, not treated as an end, so blank padding on either side
// does no harm: " 12" gives 12, and a field of blanks gives 0.
std::uint16_t digits_value(std::string_view text) {
  std::uint16_t value = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  return value;
}

// The file of a template name: the name itself, else (without a folder) in the document folders.
StringValue template_path(StringValue name) {
  // A size of 0 counts as not found and leads on to the folder search. If that finds nothing
  // either, the name comes back unchanged and the caller's file_open decides.
  if (file_size_by_name(name) > 0) return name;
  const std::string_view text = sv_view(name);
  if (text.find_first_of("\\/:") != std::string_view::npos) return name;
  const StringValue found = find_in_folders(env_read(env::settings, env::docpath), name);
  return found.length ? found : name;
}

// Declared ahead because load_file and directive call each other for nested includes.
ResultCode load_file(StringValue name, std::uint16_t depth, std::uint16_t* count);

// The expression is evaluated before the word is looked at, so a failing expression returns its
// own code even for an unknown directive.
ResultCode directive(std::string_view content, std::uint16_t depth, std::uint16_t* count) {
  const std::size_t blank = content.find(' ');
  const std::string_view word = content.substr(0, blank);
  std::string_view expression = blank == std::string_view::npos ? std::string_view() : content.substr(blank + 1);
  while (!expression.empty() && (expression.back() == ' ' || expression.back() == '\r')) expression.remove_suffix(1);
  const StackMark mark = work_stack_mark();
  const StringValue value = expression_text(sv(expression));
  ResultCode code = string_value_code(value);
  if (code >= 128) {
    work_stack_release(mark);
    return code;
  }
  // The value may lie on the work stack, so it is copied before the mark is released.
  const std::string file(sv_view(value));
  work_stack_release(mark);
  if (word == ":INCLUDE") {
    // The outermost template has depth 0 and an include adds 1, so a file loaded at depth 8 still
    // gives its lines while its own includes are passed over.
    if (depth >= kMaxIncludeDepth) return 0;
    // A file that cannot be read is skipped.
    const StackMark probe = work_stack_mark();
    // Opening the file once beforehand keeps an unreadable include silent, since load_file would
    // report an error and end the whole load.
    const std::uint16_t handle = file_open(template_path(sv(file)), file_mode::read_only | file_mode::quiet);
    work_stack_release(probe);
    if (handle >= kFileChannelCount) return 0;
    file_close(handle);
    return load_file(sv(file), static_cast<std::uint16_t>(depth + 1), count);
  }
  if (word == ":DYNAMIC_LINE") {
    const std::uint16_t handle = file_open(template_path(sv(file)), file_mode::read_only | file_mode::quiet);
    if (handle >= kFileChannelCount) {
      report_error(rc::file_not_found, sv(file), 0);
      return record_error(1, kOriginDevices, rc::file_not_found, rc::file_not_found);
    }
    std::uint16_t lines = 0;
    code = 0;
    // Lines are stored without a look for directives, so a ":" in them stays text.
    for (;;) {
      const StackMark line_mark = work_stack_mark();
      const StringValue line = file_read_line_value(handle);
      if (!line.pointer) {
        work_stack_release(line_mark);
        break;
      }
      // The prefix fills columns 1-5: the two blanks read as row 0 and "  1" as column 1, making
      // each line a flowing one.
      code = work_stack_concat(sv("    1"), line);
      if (!code) code = env_push(kTemplateLineGroup, work_stack_top());
      work_stack_release(line_mark);
      if (code) break;
      ++lines;
      // Counted only after a successful push, so on an error the count still matches the entries
      // the caller has to pop.
      ++*count;
    }
    file_close(handle);
    if (!code && !lines) {
      report_error(rc::file_not_found, sv(file), 0);
      return record_error(1, kOriginDevices, rc::file_not_found, rc::file_not_found);
    }
    return code;
  }
  report_error(rc::syntax_error, sv(content), 0);
  return record_error(1, kOriginDevices, rc::syntax_error, rc::syntax_error);
}

// The file stays open while its directives run, so each level of nesting holds one more file
// channel.
ResultCode load_file(StringValue name, std::uint16_t depth, std::uint16_t* count) {
  const StackMark mark = work_stack_mark();
  const std::uint16_t handle = file_open(template_path(name), file_mode::read_only | file_mode::quiet);
  work_stack_release(mark);
  if (handle >= kFileChannelCount) {
    report_error(rc::file_not_found, name, 0);
    return record_error(1, kOriginDevices, rc::file_not_found, rc::file_not_found);
  }
  ResultCode code = 0;
  for (;;) {
    const StackMark line_mark = work_stack_mark();
    const StringValue line = file_read_line_value(handle);
    if (!line.pointer) {
      work_stack_release(line_mark);
      break;
    }
    if (line.length > 5 && line.pointer[5] == ':') {
      // An owned copy lets the line leave the work stack before the directive evaluates
      // expressions and loads further files.
      const std::string content(sv_view(line).substr(5));
      work_stack_release(line_mark);
      code = directive(content, depth, count);
    } else {
      code = env_push(kTemplateLineGroup, line);
      if (!code) ++*count;
      work_stack_release(line_mark);
    }
    if (code) break;
  }
  file_close(handle);
  return code;
}

}  // namespace

// For example "05 10Total ###", the byte 0x17 and "A% /WD=3" give row 5, column 10, literal "Total
// ###", expressions "A%" and switches "/WD=3". The views point into text, which must outlive the
// result.
TemplateLine parse_template_line(std::string_view text) {
  TemplateLine line{};
  line.row = digits_value(text.substr(0, 2));
  line.column = text.size() > 2 ? digits_value(text.substr(2, 3)) : 0;
  std::string_view content = text.size() > 5 ? text.substr(5) : std::string_view();
  // On a line with a fixed row a TAB is ordinary content.
  if (line.row == 0) {
    const std::size_t tab = content.find('\t');
    if (tab != std::string_view::npos) {
      line.condition = content.substr(0, tab);
      content.remove_prefix(tab + 1);
    }
  }
  const std::size_t marker = content.find_first_of("\x17\x18\x19");
  // Without a marker nothing is split off, so even a " /NAME=" part stays literal.
  if (marker == std::string_view::npos) {
    line.literal = content;
    return line;
  }
  line.literal = content.substr(0, marker);
  line.marker = content[marker];
  std::size_t rest = marker + 1;
  // Only the same byte repeated makes a foot line; a different marker byte here belongs to the
  // expressions.
  if (rest < content.size() && content[rest] == line.marker) {
    line.foot = true;
    ++rest;
  }
  const std::string_view tail = content.substr(rest);
  // The first blank followed by a slash ends the expressions, so a division inside one must have
  // no blank before its slash.
  const std::size_t switches = tail.find(" /");
  line.expressions = tail.substr(0, switches);
  // The slash is kept, because template_switch expects one at the start of each switch.
  if (switches != std::string_view::npos) line.switches = tail.substr(switches + 1);
  return line;
}

// A value runs to the next known switch, not to the next slash: in "/COND$=A /B /WD=3" the value
// of COND$ is "A /B". The first occurrence wins, and found tells an empty value from a missing
// switch.
std::string_view template_switch(const TemplateLine& line, std::string_view name, bool* found) {
  *found = false;
  const std::string_view text = line.switches;
  // A switch starts at a slash that opens the text or follows a blank, with a listed name and "="
  // directly behind it.
  auto starts_switch = [&](std::size_t at, std::string_view* which) {
    if (at >= text.size() || text[at] != '/' || (at > 0 && text[at - 1] != ' ')) return false;
    for (std::string_view candidate : kSwitchNames) {
      if (text.substr(at + 1, candidate.size()) == candidate && at + 1 + candidate.size() < text.size() &&
          text[at + 1 + candidate.size()] == '=') {
        *which = candidate;
        return true;
      }
    }
    return false;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string_view which;
    if (!starts_switch(at, &which) || which != name) continue;
    const std::size_t start = at + 1 + which.size() + 1;
    std::size_t end = start;
    std::string_view other;
    while (end < text.size() && !starts_switch(end, &other)) ++end;
    std::string_view value = text.substr(start, end - start);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    *found = true;
    return value;
  }
  return {};
}

// Item 2 of "A$,MID$(B$,2),C%" is "MID$(B$,2)", as the comma inside the brackets does not count.
// Item 0 matches nothing and gives an empty view.
std::string_view template_list_item(std::string_view list, std::uint16_t n) {
  std::uint16_t item = 1;
  std::size_t start = 0;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    // An imagined comma behind the last character closes the last item, even when a quote or
    // bracket is still open.
    const char c = i < list.size() ? list[i] : ',';
    if (quote) {
      if (c == quote) quote = 0;
      if (i < list.size()) continue;
    } else if (c == '\'' || c == '"') {
      quote = c;
      continue;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
      continue;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      // One counter serves all three bracket kinds; a closing bracket with none open is plain
      // text.
      --depth;
      continue;
    }
    if (c == ',' && (depth == 0 || i == list.size())) {
      if (item == n) return list.substr(start, i - start);
      ++item;
      start = i + 1;
    }
  }
  return {};
}

ResultCode load_template(StringValue name, std::uint16_t* count) {
  *count = 0;
  // After a failure the count still covers the lines pushed so far, so the caller can remove them.
  return load_file(name, 0, count);
}
