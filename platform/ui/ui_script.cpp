// The input script parser: each line becomes one driver step, all lines are checked before any step is
// queued, so a broken script drives nothing. Texts are UTF-8 in the file and Windows-1252 on screen.
#include "platform/ui/ui_script.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_driver.h"
#include "platform/display/display.h"

namespace {

// Turns a text script into calls on the input driver. Each line is split into a step word and the
// rest, which small helpers read as a control id, a quoted text or a key name. The result is a
// record whose kind decides which of its other fields count. The loader collects these records and
// then hands them to the driver in script order, giving the line number ahead of each step.
enum class Kind { click_id, click_caption, key, type, scan, wait, expect, screenshot, close };

// id serves click_id and expect, key and modifiers serve key, and text serves the remaining kinds
// and expect; close uses none of them. line counts from 1.
struct Parsed {
  Kind kind;
  std::uint16_t id = 0;
  std::uint16_t key = 0;
  std::uint8_t modifiers = 0;
  std::string text;
  std::int32_t line = 0;
};

// True only when both strings end together, so \"clicks\" does not match \"click\".
bool same_nocase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && !b[i];
}

// The carriage return is trimmed too, because getline leaves it on lines that end in CR LF.
std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string to_cp1252(const std::string& utf8) { return text_utf8_to_cp1252_string(utf8, -1); }

// «"text"» at the start of s: the text, the rest after it; false without both quotes.
bool quoted(const std::string& s, std::string* text, std::string* rest) {
  if (s.size() < 2 || s[0] != '"') return false;
  // The next quote ends the text whatever stands before it; there is no escape, so a text cannot
  // contain a quote.
  std::size_t close = s.find('"', 1);
  if (close == std::string::npos) return false;
  *text = s.substr(1, close - 1);
  *rest = trim(s.substr(close + 1));
  return true;
}

// «#ID» at the start of s: the id, the rest after it.
bool control_id(const std::string& s, std::uint16_t* id, std::string* rest) {
  if (s.size() < 2 || s[0] != '#' || !std::isdigit(static_cast<unsigned char>(s[1]))) return false;
  std::size_t i = 1;
  // Digits are read only while value is at most 65535, so a long number cannot overflow: 700001
  // stops at 70000 and is refused.
  unsigned long value = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && value <= 65535) value = value * 10 + static_cast<unsigned>(s[i++] - '0');
  if (value > 65535) return false;
  *id = static_cast<std::uint16_t>(value);
  *rest = trim(s.substr(i));
  return true;
}

bool parse_line(const std::string& raw, const UiScriptOptions& options, Parsed* out, std::string* why) {
  std::string line = trim(raw);
  std::size_t space = line.find_first_of(" \t");
  std::string word = line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : trim(line.substr(space + 1));
  std::string text, after;
  if (same_nocase(word, "click")) {
    // Requiring after to be empty refuses a line with anything behind the id, such as a second id.
    if (control_id(rest, &out->id, &after) && after.empty()) {
      out->kind = Kind::click_id;
      return true;
    }
    if (quoted(rest, &text, &after) && after.empty()) {
      out->kind = Kind::click_caption;
      out->text = to_cp1252(text);
      return true;
    }
    *why = "click needs #ID or \"CAPTION\"";
    return false;
  }
  if (same_nocase(word, "key")) {
    out->kind = Kind::key;
    if (ui_script_key(rest, &out->key, &out->modifiers)) return true;
    *why = "unknown key \"" + rest + "\"";
    return false;
  }
  if (same_nocase(word, "type") || same_nocase(word, "scan")) {
    out->kind = same_nocase(word, "type") ? Kind::type : Kind::scan;
    // The rest of the line as written, after the one separating blank.
    std::string keep = raw;
    while (!keep.empty() && (keep.back() == '\r' || keep.back() == '\n')) keep.pop_back();
    // Works on the raw line because blanks belong to the text. In \"  type  ab \" the word starts
    // at 2 and ends before 6; one blank is skipped and the text from 7 is \" ab \".
    std::size_t start = keep.find_first_not_of(" \t");
    start = start == std::string::npos ? keep.size() : start + word.size();
    if (start < keep.size()) ++start;
    // A bare step word leaves start at the end and gives an empty text, which type accepts and
    // scan refuses.
    out->text = to_cp1252(keep.substr(start < keep.size() ? start : keep.size()));
    if (out->kind == Kind::scan && out->text.empty()) {
      *why = "scan needs a code";
      return false;
    }
    return true;
  }
  if (same_nocase(word, "wait")) {
    if (quoted(rest, &text, &after) && after.empty()) {
      out->kind = Kind::wait;
      out->text = to_cp1252(text);
      return true;
    }
    *why = "wait needs \"TITLE\"";
    return false;
  }
  if (same_nocase(word, "expect")) {
    // What follows the id lands in after, and what follows the text goes back into rest, so the
    // last test refuses trailing words.
    if (control_id(rest, &out->id, &after) && quoted(after, &text, &rest) && rest.empty()) {
      out->kind = Kind::expect;
      out->text = to_cp1252(text);
      return true;
    }
    *why = "expect needs #ID and \"TEXT\"";
    return false;
  }
  if (same_nocase(word, "screenshot")) {
    if (rest.empty()) {
      *why = "screenshot needs a file";
      return false;
    }
    out->kind = Kind::screenshot;
    out->text = rest;
    // Only a bare file name gets the folder: with the folder shots, a.png becomes shots/a.png,
    // while a name with a slash is used as written. The path is not converted to Windows-1252 like
    // the texts.
    if (!options.screenshot_folder.empty() && rest.find('/') == std::string::npos)
      out->text = options.screenshot_folder + "/" + rest;
    return true;
  }
  // Unless the options allow it, close falls through and is reported as an unknown step.
  if (options.close_step && same_nocase(word, "close")) {
    if (!rest.empty()) {
      *why = "close takes nothing after it";
      return false;
    }
    out->kind = Kind::close;
    return true;
  }
  *why = "unknown step \"" + word + "\"";
  return false;
}

}  // namespace

// Strips modifier prefixes in any order, then looks up what is left: Ctrl+Shift+F5 gives both
// modifiers and F5. On failure key is left alone, but modifiers may already be changed.
bool ui_script_key(const std::string& written, std::uint16_t* key, std::uint8_t* modifiers) {
  std::string name = written;
  *modifiers = 0;
  for (;;) {
    // The size must exceed the prefix, so \"shift+\" with no key after it is not cut to an empty
    // name; it fails further down instead.
    if (name.size() > 6 && same_nocase(name.substr(0, 6), "shift+")) {
      *modifiers |= display_mod::shift;
      name = name.substr(6);
    } else if (name.size() > 5 && same_nocase(name.substr(0, 5), "ctrl+")) {
      *modifiers |= display_mod::control;
      name = name.substr(5);
    } else if (name.size() > 4 && same_nocase(name.substr(0, 4), "alt+")) {
      *modifiers |= display_mod::alt;
      name = name.substr(4);
    } else {
      break;
    }
  }
  struct Named {
    const char* name;
    std::uint16_t key;
  };
  static const Named kNames[] = {
      {"Enter", vk::enter}, {"Esc", vk::escape},   {"Escape", vk::escape}, {"Tab", vk::tab},        {"Up", vk::up},
      {"Down", vk::down},   {"Left", vk::left},    {"Right", vk::right},   {"PgUp", vk::prior},     {"PgDn", vk::next},
      {"Home", vk::home},   {"End", vk::end},      {"Backspace", vk::back}, {"Delete", vk::del},    {"Space", vk::space},
      {"Insert", vk::insert},
  };
  for (const Named& n : kNames)
    if (same_nocase(name, n.name)) {
      *key = n.key;
      return true;
    }
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && std::isdigit(static_cast<unsigned char>(name[1]))) {
    int number = std::atoi(name.c_str() + 1);
    // Comparing with the number written back refuses F05 and F1x. F12 gives vk::f1 + 11.
    if (number >= 1 && number <= 12 && name.size() <= 3 && std::to_string(number) == name.substr(1)) {
      *key = static_cast<std::uint16_t>(vk::f1 + number - 1);
      return true;
    }
    return false;
  }
  if (name.size() == 1) {
    unsigned char c = static_cast<unsigned char>(name[0]);
    if (std::isalpha(c)) {
      *key = static_cast<std::uint16_t>(std::toupper(c));
      // Letter keys use the upper-case code, so case decides only the shift modifier: a gives 65,
      // A gives 65 with shift.
      if (std::isupper(c)) *modifiers |= display_mod::shift;
      return true;
    }
    if (std::isdigit(c)) {
      *key = static_cast<std::uint16_t>(c);
      return true;
    }
    switch (c) {
      case ' ': *key = vk::space; return true;
      case ';': *key = vk::oem_1; return true;
      case '=': *key = vk::oem_plus; return true;
      case ',': *key = vk::oem_comma; return true;
      case '-': *key = vk::oem_minus; return true;
      case '.': *key = vk::oem_period; return true;
      case '/': *key = vk::oem_2; return true;
      case '[': *key = vk::oem_4; return true;
      case '\\': *key = vk::oem_5; return true;
      case ']': *key = vk::oem_6; return true;
      case '\'': *key = vk::oem_7; return true;
      default: return false;
    }
  }
  return false;
}

bool ui_script_load(const std::string& text, std::string* error, const UiScriptOptions& options) {
  std::vector<Parsed> parsed;
  std::istringstream in(text);
  std::string line;
  std::int32_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string trimmed = trim(line);
    // A leading # makes the line a remark. Control ids do not clash with this, since they stand
    // after a step word.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    Parsed step{};
    std::string why;
    if (!parse_line(line, options, &step, &why)) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    step.line = number;
    parsed.push_back(step);
  }
  for (const Parsed& p : parsed) {
    ui_driver_set_line(p.line);
    switch (p.kind) {
      case Kind::click_id: ui_driver_click_id(p.id); break;
      case Kind::click_caption: ui_driver_click_caption(p.text.c_str()); break;
      case Kind::key: ui_driver_key(p.key, p.modifiers); break;
      case Kind::type: ui_driver_type(p.text.c_str()); break;
      case Kind::scan: ui_driver_scan(p.text.c_str()); break;
      case Kind::wait: ui_driver_wait_top(p.text.c_str()); break;
      case Kind::expect: ui_driver_expect_text(p.id, p.text.c_str(), options.hash_ids); break;
      case Kind::screenshot: ui_driver_screenshot(p.text.c_str()); break;
      case Kind::close: ui_driver_close_active(); break;
    }
  }
  // Script lines start at 1, so 0 stands for no line once the script has been queued.
  ui_driver_set_line(0);
  return true;
}

// Binary mode passes the bytes on unchanged. The script is loaded with the default options, and an
// empty file succeeds without queuing a step.
bool ui_script_load_file(const char* path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = std::string("cannot read the script ") + path;
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  return ui_script_load(content.str(), error);
}
