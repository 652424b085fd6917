#pragma once
// Start and end of the runtime for the data subcommands of tallyra-tool (export,
// import, check, reorg). The application folder (--app, else the current folder)
// becomes the current folder and the document folder, as when the till is started
// there, so the dictionary and the data files are found where the till finds them.
// The till's configuration and its run state file are never touched.
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/result_code.h"

struct ToolArguments {
  std::string app;                  // --app FOLDER, empty when not given
  std::vector<std::string> words;   // the other arguments, in order
  std::vector<std::string> options; // other "--name" options, with "=value" when one was attached
};

// Splits the arguments of a subcommand; value_options lists the options that take the next word
// as their value (stored as "--name=value"); "--" ends the options. False (and a message on err)
// for a missing or empty value and for an option given twice.
bool tool_parse_arguments(const char* command, int argc, const char* const* argv,
                          const std::vector<std::string>& value_options, ToolArguments* out, FILE* err);
// The message for an option given without its value (with its line feed).
std::string tool_needs_value(const std::string& command, const std::string& option);
// The value of an option of tool_parse_arguments ("" when absent); present tells whether it was given.
std::string tool_option(const ToolArguments& arguments, const std::string& name, bool* present);
// A path given on the command line, made absolute against the folder the tool was started in.
std::string tool_absolute_path(const std::string& path);
// Makes the application folder current and starts the runtime; with dictionary the application's
// dictionary must load. 0, or the failure's code after a message on err (the runtime is then down).
ResultCode tool_runtime_start(const char* program, const std::string& app, bool dictionary, FILE* err);
// Ends the runtime started by tool_runtime_start (every data file closed first).
void tool_runtime_finish();
// Writing tools: true (with the reason on err) while a till runs on the folder, whose data files it
// keeps in memory and would write back over the tool's changes.
bool tool_refuse_while_till_runs(const char* command, FILE* err);
// "code N: message (detail)" for a runtime failure, paths in the form the system writes them.
std::string tool_failure_text(ResultCode code);
// Runtime paths ("\" separators) in the system's form ("/").
std::string tool_os_paths(const std::string& text);
// tool_failure_text of a failure on a data file, with what to do about a lock or an index that
// does not fit.
std::string tool_data_failure(ResultCode code, const std::string& file);
// A data file named by its logical name or its number; 0 when the dictionary has no such file.
unsigned short tool_data_file(const std::string& name);
