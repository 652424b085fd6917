#include "runtime/startup/percent_names.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"

namespace {

// Numbered by position: the path names and their environment entries (0, n).
const char kPathNames[] = "COMMANDLINE,APNAME,APDESCRIP,LANGMODULE,DOCPATH,DATAPATH,HELPPATH";
const char kDatabaseNames[] = "DATABASE_HOST,DATABASE_DBNAME,DATABASE_USER,DATABASE_PASSW";
constexpr std::uint16_t kApnameEntry = 2;
// DATABASE_PASSW: the password is never written into a path or a text, so its name expands to nothing.
constexpr std::uint16_t kPasswordItem = 4;
// Substitutions of one text, so that a value holding its own name cannot loop for ever.
constexpr std::uint16_t kMaxRounds = 256;

// The value of a name as a new entry (the empty text for an unknown name).
StringValue percent_value(StringValue name) {
  StackMark mark = work_stack_mark();
  if (!env_ready()) return work_stack_return(mark, sv(""));
  std::uint16_t number = list_find(sv(kPathNames), ',', name);
  if (number == kApnameEntry) {
    StringValue apname = env_read(env::settings, env::apname);
    std::uint16_t colon = text_find_char(apname, ':', true);
    if (colon != kNotFound) apname.length = colon;
    if (apname.length > 2) apname.length = 2;
    return work_stack_return(mark, apname);
  }
  if (number) return work_stack_return(mark, env_read(env::settings, number));
  std::uint16_t database = list_find(sv(kDatabaseNames), ',', name);
  if (database == kPasswordItem) return work_stack_return(mark, sv(""));
  if (database) {
    StringValue settings = env_read(env::settings, env::database);
    if (ResultCode code = work_stack_push(settings)) return string_value_error(code);
    return work_stack_return(mark, token_normalise(list_item(work_stack_top(), ',', database)));
  }
  return work_stack_return(mark, sv(""));
}

}  // namespace

StringValue expand_percent_names(StringValue text) {
  if (string_value_code(text)) return text;
  StackMark mark = work_stack_mark();
  StringValue current = work_stack_return(mark, text);
  for (std::uint16_t round = 0; round < kMaxRounds && string_value_code(current) == 0; ++round) {
    std::uint16_t open = text_find_char(current, '%', false);
    if (open == kNotFound) break;
    std::uint16_t close = text_find_char_from(current, '%', static_cast<std::uint16_t>(open + 1), false);
    if (close == kNotFound) break;
    StringValue placeholder{current.pointer + open, static_cast<std::uint16_t>(close - open + 1)};
    StringValue name{current.pointer + open + 1, static_cast<std::uint16_t>(close - open - 1)};
    StringValue value = percent_value(name);
    if (string_value_code(value)) return work_stack_return(mark, value);
    current = work_stack_return(mark, text_replace_all(current, placeholder, value, false));
  }
  return current;
}
