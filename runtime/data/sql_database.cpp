// Owns the process's database connection (one SqlConnection, made on first use). The settings
// are read from entry 0, 11 at each connect, so a changed configuration takes effect at the next
// connect; the password is copied only into the connection (platform/sql wipes it when freed).
// A lost connection leaves the record in place: the next sql_database_connect tries again, except
// while a unit is open (the flag set by sql_transaction_run): its statements then fail until the
// unit has ended.
#include "runtime/data/sql_database.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"

namespace {

SqlConnection* g_connection = nullptr;
SqlLostHandler g_lost_handler = nullptr;
SqlSessionHook g_session_hook = nullptr;
bool g_unit_open = false;
std::uint64_t g_unit_serial = 0;

// Item n of entry 0, 11, trimmed and unquoted.
std::string setting(std::uint16_t item) {
  const StackMark mark = work_stack_mark();
  StringValue value = text_unquote(text_trim(list_item(env_read(env::settings, env::database), ',', item), trim::both));
  std::string text = string_value_code(value) ? std::string() : std::string(sv_view(value));
  work_stack_release(mark);
  return text;
}

ResultCode failure(std::uint16_t where) {
  const StackMark mark = work_stack_mark();
  report_error(kSqlError, sql_reason_line(sv(sql_error_text(g_connection))), 0);
  work_stack_release(mark);
  return record_error(1, where, kSqlError, kSqlError);
}

// Asks handler about the current loss, with the server's reason as one line.
bool ask(SqlLostHandler handler, std::uint16_t attempt) {
  const StackMark mark = work_stack_mark();
  const bool again = handler(attempt, sql_reason_line(sv(sql_error_text(g_connection))));
  work_stack_release(mark);
  return again;
}

}  // namespace

void sql_settings_load() {
  if (!env_ready() || env_read(env::settings, env::database).length) return;
  const std::uint16_t options[] = {option::host, option::database, option::user, option::passw};
  const char* names[] = {"DATABASE_HOST", "DATABASE_DBNAME", "DATABASE_USER", "DATABASE_PASSW"};
  std::string items[4];
  bool from_options = false;
  for (int i = 0; i < 4; ++i) {
    const StackMark mark = work_stack_mark();
    StringValue value = command_line_option(options[i]);
    if (!string_value_code(value)) items[i] = std::string(sv_view(value));
    work_stack_release(mark);
    if (i < 2 && !items[i].empty()) from_options = true;
  }
  if (!from_options) {
    for (int i = 0; i < 4; ++i) {
      const char* value = std::getenv(names[i]);
      items[i] = value ? value : "";
    }
  }
  if (items[0].empty() && items[1].empty()) return;
  // Each item is quoted (inner quotes doubled) so that commas and letters stay as given.
  std::string entry;
  for (int i = 0; i < 4; ++i) {
    if (i) entry += ',';
    entry += '"';
    for (char c : items[i]) {
      if (c == '"') entry += '"';
      entry += c;
    }
    entry += '"';
  }
  if (entry.size() < 0xFFFF) env_write(env::settings, env::database, StringValue{entry.data(), static_cast<std::uint16_t>(entry.size())});
  volatile char* wipe = entry.data();
  for (std::size_t i = 0; i < entry.size(); ++i) wipe[i] = 0;
}

bool sql_configured() { return env_ready() && (!setting(1).empty() || !setting(2).empty()); }

ResultCode sql_database_connect() {
  if (g_connection && sql_connected(g_connection)) return 0;
  if (g_connection) {
    if (sql_reconnect(g_connection) != sql_status::ok) return failure(origin::sql_connect);
    if (g_session_hook) g_session_hook(true);
    return 0;
  }
  std::string host = setting(1), dbname = setting(2), user = setting(3), password = setting(4);
  SqlParameters parameters{host.c_str(), dbname.c_str(), user.c_str(), password.c_str()};
  int status = sql_connect(parameters, &g_connection);
  volatile char* wipe = password.data();
  for (std::size_t i = 0; i < password.size(); ++i) wipe[i] = 0;
  return status == sql_status::ok ? 0 : failure(origin::sql_connect);
}

SqlConnection* sql_database() { return g_connection && sql_connected(g_connection) ? g_connection : nullptr; }

ResultCode sql_database_run(const char* statement, int count, const SqlText* parameters, SqlResult** out,
                            bool* lost) {
  if (out) *out = nullptr;
  if (lost) *lost = false;
  SqlLostHandler handler = g_lost_handler ? g_lost_handler : sql_lost_ask;
  for (std::uint16_t attempt = 1;; ++attempt) {
    // Inside a unit a gone session is not replaced here: what the unit stored went with it, so
    // the statement fails and the unit's own loop runs the whole unit again.
    const bool in_transaction = g_unit_open || (g_connection && sql_in_transaction(g_connection));
    ResultCode code = g_unit_open && !sql_database() ? failure(origin::sql_connect) : sql_database_connect();
    if (code == 0) {
      int status = sql_run(g_connection, statement, count, parameters, out);
      if (status == sql_status::ok) return 0;
      if (status != sql_status::connection) return failure(origin::sql_exec);
      code = failure(origin::sql_connect);
    }
    if (lost) *lost = true;
    if (in_transaction || !ask(handler, attempt)) return code;
    record_error(2, 0, 0, 0);  // the failure is behind us: the next one is recorded anew
    error_detail_clear();
  }
}

void sql_database_set_lost_handler(SqlLostHandler handler) { g_lost_handler = handler; }

bool sql_database_ask_lost(std::uint16_t attempt) {
  SqlLostHandler handler = g_lost_handler ? g_lost_handler : sql_lost_ask;
  if (!ask(handler, attempt)) return false;
  record_error(2, 0, 0, 0);
  error_detail_clear();
  return true;
}

ResultCode sql_database_create(const char* statement) {
  for (int attempt = 0;; ++attempt) {
    ResultCode code = sql_database_run(statement, 0, nullptr, nullptr);
    if (code == 0) return 0;
    const char* state = sql_error_state(g_connection);
    const bool raced = std::strcmp(state, "23505") == 0 || std::strcmp(state, "42P07") == 0 ||
                       std::strcmp(state, "42710") == 0;  // its row type made by another at the same moment
    if (attempt == 20 || !raced) return code;
    record_error(2, 0, 0, 0);
    error_detail_clear();
  }
}

StringValue sql_reason_line(StringValue reason) {
  if (string_value_code(reason)) reason = StringValue{"", 0};
  std::string line;
  line.reserve(reason.length);
  for (std::uint16_t i = 0; i < reason.length; ++i) {
    const unsigned char c = static_cast<unsigned char>(reason.pointer[i]);
    const bool blank = c <= ' ' || c == 0x7F;
    if (!blank) line += static_cast<char>(c);
    else if (!line.empty() && line.back() != ' ') line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (work_stack_push(StringValue{line.data(), static_cast<std::uint16_t>(line.size())}) != 0) return string_value_error(rc::out_of_memory);
  return work_stack_top();
}

// Message 0021 and the reason in a Retry/Cancel box that carries the caption of error messages: a
// lost connection is an error (162). A reason too long for the box is cut.
bool sql_lost_ask(std::uint16_t, StringValue reason) {
  const StackMark mark = work_stack_mark();
  StringValue text = message_text(sv("0021"));
  StringValue line = sql_reason_line(reason);
  if (!string_value_code(text) && !string_value_code(line) && line.length) {
    constexpr std::uint16_t kRoom = 600;
    const int room = kRoom - text.length - 2;
    const int shown = std::max(0, std::min<int>(line.length, room));
    text = string_value_format(kRoom, "%.*s\r\n%.*s", text.length, text.pointer, shown, line.pointer);
  }
  StringValue caption = message_text(sv("0013"));
  if (string_value_code(caption)) caption = StringValue{"", 0};
  std::uint16_t answer = string_value_code(text) ? 0 : message_box(text, caption, box_kind::retry_cancel);
  work_stack_release(mark);
  return answer != 0 && answer != kBoxAnswerCancel;
}

void sql_database_set_session_hook(SqlSessionHook hook) { g_session_hook = hook; }

void sql_database_set_unit_open(bool open) {
  if (open && !g_unit_open) ++g_unit_serial;
  g_unit_open = open;
}
bool sql_database_unit_open() { return g_unit_open; }
std::uint64_t sql_database_unit_serial() { return g_unit_serial; }

void sql_database_close() {
  if (g_session_hook && g_connection) g_session_hook(false);
  sql_disconnect(g_connection);
  g_connection = nullptr;
}
