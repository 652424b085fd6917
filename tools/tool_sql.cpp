// tallyra-tool sql: push copies the data files of the dictionary into their tables, pull copies
// the tables back into the data files, check reports the tables that do not fit the dictionary.
// Every copy is read back record for record; a push changes a table only as a whole (one
// transaction per file). The database is the one the connection settings name (the options
// HOST, DATABASE, USER, PASSW or the environment entries DATABASE_HOST, DATABASE_DBNAME,
// DATABASE_USER, DATABASE_PASSW; the password may also come from libpq's password file).
#include "tools/tool_sql.h"

#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/sql_database.h"
#include "runtime/data/sql_tables.h"
#include "tools/tool_eval.h"
#include "tools/tool_start.h"

const char kSqlUsage[] =
    "  sql push|pull|check [--app FOLDER] [FILE...]\n"
    "      push copies the data files FILE (logical names or numbers; default: every file\n"
    "      of the dictionary) into their tables on the database server, pull copies the\n"
    "      tables back into the data files, each read back record for record; check\n"
    "      reports the tables whose columns do not fit the dictionary. The server is the\n"
    "      one DATABASE_HOST, DATABASE_DBNAME, DATABASE_USER and DATABASE_PASSW name\n"
    "      (the password may be left to libpq's password file).\n";

namespace {

std::string file_name(std::uint16_t file) {
  std::string name = sql_table_name(file);
  return name.size() >= 2 ? name.substr(1, name.size() - 2) : name;
}

}  // namespace

int tool_sql(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  ToolArguments arguments;
  if (!tool_parse_arguments("sql", argc, argv, {}, &arguments, err)) return tool_exit::usage;
  const std::string action = arguments.words.empty() ? std::string() : arguments.words[0];
  if ((action != "push" && action != "pull" && action != "check") || !arguments.options.empty()) {
    std::fprintf(err, "tallyra-tool sql: expected push, pull or check\n\n%s", kSqlUsage);
    return tool_exit::usage;
  }
  if (tool_runtime_start(program, arguments.app, true, err) != 0) return tool_exit::startup_failed;
  data_store_stop();  // the copies go between the files on disk and the server's tables
  int result = tool_exit::ok;
  std::vector<std::uint16_t> files;
  for (std::size_t i = 1; i < arguments.words.size(); ++i) {
    std::uint16_t file = tool_data_file(arguments.words[i]);
    if (file == 0) {
      std::fprintf(err, "tallyra-tool sql: the dictionary has no data file %s\n", arguments.words[i].c_str());
      result = tool_exit::startup_failed;
    }
    files.push_back(file);
  }
  if (arguments.words.size() == 1)
    for (std::uint16_t file = 1; file <= file_count(); ++file) files.push_back(file);
  if (result == tool_exit::ok && !sql_configured()) {
    std::fprintf(err, "tallyra-tool sql: no database is configured (DATABASE_HOST, DATABASE_DBNAME)\n");
    result = tool_exit::startup_failed;
  }
  if (result == tool_exit::ok && sql_database_connect() != 0) {
    std::fprintf(err, "tallyra-tool sql: %s\n", tool_failure_text(kSqlError).c_str());
    result = tool_exit::startup_failed;
  }
  for (std::size_t i = 0; result == tool_exit::ok && i < files.size(); ++i) {
    const std::uint16_t file = files[i];
    const std::string name = file_name(file);
    std::uint32_t count = 0;
    ResultCode code = 0;
    if (action == "check") {
      code = sql_table_check(file);
      if (code == 0) std::fprintf(out, "%s: fits the dictionary\n", name.c_str());
    } else if (action == "push") {
      code = data_file_open(file, open_flag::read_only);
      if (code >= 128) {
        std::fprintf(err, "tallyra-tool sql: %s\n", tool_data_failure(code, name).c_str());
        result = tool_exit::startup_failed;
        break;
      }
      code = sql_table_push(file, &count);
      data_file_close(file);
      if (code == 0) std::fprintf(out, "%s: %u records pushed\n", name.c_str(), static_cast<unsigned>(count));
    } else {
      code = sql_table_pull(file, &count);
      if (code == 0) std::fprintf(out, "%s: %u records pulled\n", name.c_str(), static_cast<unsigned>(count));
    }
    if (code >= 128) {
      std::fprintf(err, "tallyra-tool sql: %s: %s\n", name.c_str(), tool_failure_text(code).c_str());
      result = tool_exit::startup_failed;
    }
  }
  tool_runtime_finish();
  return result;
}
