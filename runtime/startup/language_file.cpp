#include "runtime/startup/language_file.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"

const char kLanguageFileMask[] = "QZ_LANG_%s.MSJ";

namespace {
// The loaded language table: texts in environment entry (9, 2), end offsets here.
struct LanguageTable {
  std::uint16_t state = language_state::not_tried;
  std::array<std::uint16_t, kLanguageSlots> end_offsets{};
  std::uint16_t used = 0;         // end offsets filled
  std::uint16_t first = 0xFFFF;   // first message number of the file
  std::uint16_t last = 0;         // last message number of the file
  std::uint16_t first_slot = 0;   // end-offset index of the first number
};

LanguageTable g_table;

// Name of the first file matching the language mask in the first document folder; empty when none.
std::string find_language_file() {
  StackMark mark = work_stack_mark();
  StringValue code = env_read(env::settings, env::langmodule);
  std::string name = kLanguageFileMask;
  name.replace(name.find("%s"), 2, code.length ? std::string(sv_view(code)) : std::string("*"));
  StringValue folders = env_read(env::settings, env::docpath);
  StringValue pattern = join_path(list_item(folders, ',', 1), sv(name));
  StringValue found = find_files(pattern);
  std::string first(sv_view(found).substr(0, sv_view(found).find('\0')));
  work_stack_release(mark);
  return first;
}

// Opens the file quietly for reading: as named, then (a bare name) in each document folder.
std::uint16_t open_language_file(const std::string& name) {
  constexpr std::uint16_t mode = file_mode::read_only | file_mode::quiet;
  std::uint16_t channel = file_open(sv(name), mode);
  if (channel < kFileChannelCount) return channel;
  if (name.find_first_of("\\/:") != std::string::npos) return 0xFFFF;
  StackMark mark = work_stack_mark();
  // A copy of the folder list: the store may move while files are opened.
  StringValue folders = work_stack_return(mark, env_read(env::settings, env::docpath));
  std::uint32_t cursor = 0;
  StringValue folder;
  while (channel >= kFileChannelCount && list_item_next(folders, ',', &cursor, &folder)) {
    if (folder.length == 0) continue;
    StackMark inner = work_stack_mark();
    channel = file_open(join_path(folder, sv(name)), mode);
    work_stack_release(inner);
  }
  work_stack_release(mark);
  return channel < kFileChannelCount ? channel : 0xFFFF;
}

// Queues the lines of the channel (group 37), stopping once the file is known to be too long;
// returns the number queued and sets *complete to false when the store refused a line.
std::uint16_t queue_lines(std::uint16_t channel, bool* complete) {
  std::uint16_t queued = 0;
  *complete = true;
  while (queued < kLanguageSlots) {
    StackMark mark = work_stack_mark();
    StringValue line = file_read_line_value(channel);
    // A store too full for the line ends the load without making the store record a failure.
    bool fits = env_entries_in_use() + 1u < env::max_entries &&
                env_text_bytes_in_use() + static_cast<std::uint32_t>(line.length) < env::text_capacity;
    ResultCode code = !line.pointer ? 0xFFFF : fits ? env_push(env::fileln, line) : rc::out_of_bounds;
    work_stack_release(mark);
    if (code == 0xFFFF) break;
    if (code) {
      *complete = false;
      break;
    }
    ++queued;
  }
  return queued;
}

// Takes count lines from the front of the queue into the table; true when the texts were stored.
// Every one of the lines is taken off the queue, also when the table cannot be built.
bool build_table(std::uint16_t count) {
  std::string texts;
  LanguageTable table;
  table.state = language_state::failed;
  table.first_slot = 0;
  bool any = false;
  bool fits = true;
  for (std::uint16_t i = 0; i < count; ++i) {
    StackMark mark = work_stack_mark();
    StringValue taken = env_take(env::fileln);
    std::string line(sv_view(taken));
    work_stack_release(mark);
    for (std::size_t at = line.find("\\n"); at != std::string::npos; at = line.find("\\n", at + 2))
      line.replace(at, 2, "\r\n");
    std::uint16_t n = message_number(sv(line));
    if (n == 0 || !fits) continue;
    // Numbers must ascend; a line that does not is dropped rather than shifting every slot.
    if (any && n <= table.last) continue;
    if (!any) table.first = n;
    any = true;
    table.last = n;
    std::uint32_t slot = static_cast<std::uint32_t>(n - table.first) + table.first_slot;
    while (table.used < slot && table.used < kLanguageSlots)
      table.end_offsets[table.used++] = static_cast<std::uint16_t>(texts.size());
    if (line.size() > 5) texts.append(line, 5, std::string::npos);
    if (texts.size() > env::text_capacity) fits = false;
    if (table.used < kLanguageSlots) table.end_offsets[table.used++] = static_cast<std::uint16_t>(texts.size());
  }
  if (!any || !fits || env_text_bytes_in_use() + texts.size() >= env::text_capacity) return false;
  if (env_write(env::misc, env::language_texts, sv(texts)) != 0) return false;
  table.state = language_state::loaded;
  g_table = table;
  return true;
}
}  // namespace

std::uint16_t load_language_file() {
  if (g_table.state != language_state::not_tried) return g_table.state;
  g_table.state = language_state::failed;
  std::string name = find_language_file();
  if (name.empty()) return g_table.state;
  std::uint16_t channel = open_language_file(name);
  if (channel >= kFileChannelCount) return g_table.state;
  bool complete = true;
  std::uint16_t count = queue_lines(channel, &complete);
  file_close(channel);
  if (complete && count >= 1 && count < kLanguageSlots) {
    build_table(count);
    return g_table.state;
  }
  // Not loaded: the queued lines are discarded and the built-in catalogue stays in force.
  for (std::uint16_t i = 0; i < count; ++i) env_pop(env::fileln);
  return g_table.state;
}

std::uint16_t language_file_state() { return g_table.state; }

StringValue language_loaded_text(std::uint16_t n) {
  if (g_table.state != language_state::loaded || n < g_table.first || n > g_table.last)
    return string_value_error(0xFFFF);
  std::uint32_t slot = static_cast<std::uint32_t>(n - g_table.first) + g_table.first_slot;
  if (slot >= g_table.used) return string_value_error(0xFFFF);
  std::uint16_t begin = slot == 0 ? 0 : g_table.end_offsets[slot - 1];
  std::uint16_t end = g_table.end_offsets[slot];
  StringValue texts = env_read(env::misc, env::language_texts);
  if (end > texts.length || begin > end) return string_value_error(0xFFFF);
  StackMark mark = work_stack_mark();
  return work_stack_return(mark, StringValue{texts.pointer + begin, static_cast<std::uint16_t>(end - begin)});
}

std::uint16_t language_first_number() { return g_table.state == language_state::loaded ? g_table.first : 0xFFFF; }
std::uint16_t language_last_number() { return g_table.state == language_state::loaded ? g_table.last : 0; }

void language_file_reset() { g_table = LanguageTable{}; }
