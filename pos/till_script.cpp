// Script state: the steps' line numbers, the step now running, the texts read for expect steps
// and the first failure. A failing step ends the run (the driver drops the rest and quits).
#include "pos/till_script.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/ui/ui.h"
#include "pos/till_window.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/file_set.h"

namespace {
struct Expectation {
  std::uint16_t id;
  std::string text;
  char read[512];
};

std::vector<int> g_lines;        // line of each step
int g_step = 0;                  // 1-based step now running
std::deque<Expectation> g_expectations;
std::string g_failure;
bool g_finished = false;

void fail(const std::string& what) {
  if (!g_failure.empty()) return;
  g_failure = "step " + std::to_string(g_step) + " (line " + std::to_string(g_lines[g_step - 1]) + "): " + what;
  ui_driver_reset();
  ui_post_quit(3);
}

void enter_step(void* context) { g_step = static_cast<int>(reinterpret_cast<std::intptr_t>(context)); }

void check_expectation(void* context) {
  Expectation* e = static_cast<Expectation*>(context);
  if (e->text != e->read) fail("control #" + std::to_string(e->id) + " shows \"" + e->read + "\", not \"" + e->text + "\"");
}

// The end of the script: the till closes as after a confirmed disconnect.
void finish(void*) {
  g_finished = true;
  WindowHandle window = till_window();
  if (!window) return;
  StackMark mark = work_stack_mark();
  select_file_set(sv("RESTORE"));
  work_stack_release(mark);
  ui_destroy_window(window);
}

bool quoted(const std::string& text, std::string* out, std::string* rest) {
  if (text.size() < 2 || text[0] != '"') return false;
  std::string::size_type end = text.find('"', 1);
  if (end == std::string::npos) return false;
  *out = text.substr(1, end - 1);
  if (rest) *rest = text.substr(end + 1);
  return true;
}

std::string trimmed(const std::string& text) {
  std::string::size_type a = text.find_first_not_of(" \t\r"), b = text.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

bool key_of(std::string name, std::uint16_t* key, std::uint8_t* modifiers) {
  *modifiers = 0;
  for (;;) {
    if (name.rfind("Ctrl+", 0) == 0) *modifiers |= display_mod::control, name.erase(0, 5);
    else if (name.rfind("Shift+", 0) == 0) *modifiers |= display_mod::shift, name.erase(0, 6);
    else if (name.rfind("Alt+", 0) == 0) *modifiers |= display_mod::alt, name.erase(0, 4);
    else break;
  }
  static const struct {
    const char* name;
    std::uint16_t key;
  } names[] = {{"Enter", vk::enter}, {"Esc", vk::escape},   {"Tab", vk::tab},         {"Up", vk::up},
               {"Down", vk::down},   {"Left", vk::left},    {"Right", vk::right},     {"PgUp", vk::prior},
               {"PgDn", vk::next},   {"Home", vk::home},    {"End", vk::end},         {"Backspace", vk::back},
               {"Delete", vk::del},  {"Space", vk::space}};
  for (const auto& n : names)
    if (name == n.name) return *key = n.key, true;
  if (name.size() >= 2 && name[0] == 'F') {
    int f = std::atoi(name.c_str() + 1);
    if (f >= 1 && f <= 12 && name.find_first_not_of("0123456789", 1) == std::string::npos)
      return *key = static_cast<std::uint16_t>(vk::f1 + f - 1), true;
  }
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return *key = static_cast<std::uint16_t>(c), true;
    static const char punctuation[] = ";=,-./[\\]'";
    static const std::uint16_t keys[] = {vk::oem_1, vk::oem_plus, vk::oem_comma, vk::oem_minus, vk::oem_period,
                                         vk::oem_2, vk::oem_4,    vk::oem_5,     vk::oem_6,     vk::oem_7};
    if (const char* at = std::strchr(punctuation, c)) return *key = keys[at - punctuation], true;
  }
  return false;
}

// UTF-8 to Windows-1252 for the typed texts (Latin-1 range; other characters are dropped).
std::string to_single_byte(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) out += static_cast<char>(c);
    else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
      if (code < 0x100) out += static_cast<char>(code);
    } else {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

std::deque<std::string> g_texts;  // texts the queued steps point into

const char* keep(const std::string& text) {
  g_texts.push_back(text);
  return g_texts.back().c_str();
}
}  // namespace

bool queue_till_script(const std::string& text, const std::string& folder, std::string* error) {
  reset_till_script();
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start <= text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string line = trimmed(lines[n]);
    if (line.empty() || line[0] == '#') continue;
    std::string::size_type blank = line.find(' ');
    std::string word = line.substr(0, blank), rest = blank == std::string::npos ? "" : trimmed(line.substr(blank + 1));
    std::string where = "line " + std::to_string(n + 1) + ": ";
    g_lines.push_back(static_cast<int>(n + 1));
    ui_driver_call(enter_step, reinterpret_cast<void*>(static_cast<std::intptr_t>(g_lines.size())));
    std::string value, after;
    if (word == "click" && rest.size() > 1 && rest[0] == '#') {
      int id = std::atoi(rest.c_str() + 1);
      if (id <= 0 || id > 65535) return *error = where + "a control id is 1 to 65535", false;
      ui_driver_click_id(static_cast<std::uint16_t>(id));
    } else if (word == "click" && quoted(rest, &value, nullptr)) {
      ui_driver_click_caption(keep(to_single_byte(value)));
    } else if (word == "key") {
      std::uint16_t key = 0;
      std::uint8_t modifiers = 0;
      if (!key_of(rest, &key, &modifiers)) return *error = where + "unknown key \"" + rest + "\"", false;
      ui_driver_key(key, modifiers);
    } else if (word == "type") {
      ui_driver_type(keep(to_single_byte(blank == std::string::npos ? "" : line.substr(blank + 1))));
    } else if (word == "scan" && !rest.empty()) {
      ui_driver_key(vk::oem_6, display_mod::control);
      ui_driver_type(keep(to_single_byte(rest)));
      ui_driver_key(vk::enter, 0);
    } else if (word == "wait" && quoted(rest, &value, nullptr)) {
      ui_driver_wait_top(keep(to_single_byte(value)));
    } else if (word == "expect" && rest.size() > 1 && rest[0] == '#') {
      std::string::size_type space = rest.find(' ');
      int id = std::atoi(rest.c_str() + 1);
      if (space == std::string::npos || !quoted(trimmed(rest.substr(space)), &value, nullptr) || id < 0 || id > 65535)
        return *error = where + "expect takes #ID \"TEXT\"", false;
      g_expectations.push_back(Expectation{static_cast<std::uint16_t>(id), to_single_byte(value), {}});
      Expectation& e = g_expectations.back();
      ui_driver_read_text(e.id, e.read, sizeof e.read);
      ui_driver_call(check_expectation, &e);
    } else if (word == "close" && rest.empty()) {
      ui_driver_close_active();
    } else if (word == "screenshot" && !rest.empty()) {
      std::string path = rest;
      if (!folder.empty() && path.find('/') == std::string::npos) path = folder + "/" + path;
      ui_driver_screenshot(keep(path));
    } else {
      return *error = where + "unknown step \"" + line + "\"", false;
    }
  }
  ui_driver_call(finish, nullptr);
  return true;
}

std::string till_script_failure() {
  if (!g_failure.empty()) return g_failure;
  if (g_finished) return "";
  const char* failed = ui_driver_failure();
  // A script whose last step closed the till (OFF and its questions) has run to its end too.
  if (!g_lines.empty() && g_step == static_cast<int>(g_lines.size()) && !(failed && *failed) &&
      ui_driver_pending() <= 1)
    return "";
  const char* driver = ui_driver_failure();
  std::string why = driver && *driver ? driver : "the till ended before the script";
  if (g_step == 0) return "step 1 (line " + std::to_string(g_lines.empty() ? 0 : g_lines[0]) + "): " + why;
  return "step " + std::to_string(g_step) + " (line " + std::to_string(g_lines[g_step - 1]) + "): " + why;
}

void reset_till_script() {
  ui_driver_reset();
  g_lines.clear();
  g_step = 0;
  g_expectations.clear();
  g_texts.clear();
  g_failure.clear();
  g_finished = false;
}
