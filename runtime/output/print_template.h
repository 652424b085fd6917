#pragma once
// Print templates (".PDC" files): one line per template line, columns 1-2 the row, 3-5 the
// column, then the content: [condition TAB] literal pieces divided by "|", a marker (0x17
// plain, 0x18 relative, 0x19 detail; doubled: also a page-foot line), the comma-separated
// expressions that fill the pieces, and " /NAME=value" switches. Directive lines (":" in
// column 6) are ":INCLUDE expression" and ":DYNAMIC_LINE expression".
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace line_marker {
constexpr char none = 0;
constexpr char plain = 0x17;
constexpr char relative = 0x18;
constexpr char detail = 0x19;
}  // namespace line_marker

// Environment group of the loaded template lines.
constexpr std::uint16_t kTemplateLineGroup = 8;
// Deepest nesting of ":INCLUDE" directives; a deeper one is skipped like an unreadable file.
constexpr std::uint16_t kMaxIncludeDepth = 8;

// One template line taken apart (views into the line's text).
struct TemplateLine {
  std::uint16_t row;     // 0: a flowing, conditional line
  std::uint16_t column;  // 0: where the print head is
  char marker;           // line_marker
  bool foot;             // doubled marker: printed at every page break too
  std::string_view condition;    // only on row 0, before the TAB
  std::string_view literal;      // the pieces
  std::string_view expressions;  // after the marker, before the first " /"
  std::string_view switches;     // from the first " /" on
};

// Takes a template line apart; never fails (short or odd lines are literal text).
TemplateLine parse_template_line(std::string_view text);
// The value of switch name ("ATEND$", "MAXLINE%", "WD", ...) of a line; found tells whether it is there.
std::string_view template_switch(const TemplateLine& line, std::string_view name, bool* found);
// Item n (1-based) of a comma list outside quotes and brackets; empty beyond the last.
std::string_view template_list_item(std::string_view list, std::uint16_t n);
// Loads a template's lines, directives done, as new entries of group 8 (pushed after the
// existing ones); *count gets the number added. 164 with the name for an unreadable template,
// or for a dynamic-line file that cannot be read or holds no lines.
ResultCode load_template(StringValue name, std::uint16_t* count);
