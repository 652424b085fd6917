#pragma once
// The contract between an application and the runtime: start (core stage, then
// application stage with the application's events), finish and shutdown.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Application callback: receives options * 16 + phase (1 before, 2 after start-up) or 3 at the end.
using ApplicationCallback = ResultCode (*)(std::uint16_t event);

// StartOptions bits.
namespace start_option {
constexpr std::uint8_t load_dictionary = 2;
constexpr std::uint8_t dictionary_optional = 4;
constexpr std::uint8_t dictionary_if_renamed = 8;
}  // namespace start_option

// Trace bit of the log lines at the start and end of the run.
constexpr std::uint16_t kTraceRunLog = 0x2;

// Hooks the application supplies and start-up calls directly (any may be null).
struct ApplicationHooks {
  ResultCode (*default_language)();                  // sets the language entry when it is empty
  ResultCode (*startup_diagnostic)(ResultCode result);  // once start-up has finished
};

// Installs the application's hooks (copied); null removes them.
void runtime_set_application_hooks(const ApplicationHooks* hooks);
// Starts the runtime. count kCommandLineText: command_line is the single process text; otherwise
// arguments[0..count-1] is the vector. Shows the message of a code of 122 or more before returning it.
ResultCode runtime_start(void* instance, std::uint16_t count, StringValue command_line, const char* const* arguments,
                         StringValue identifier, StringValue description, std::uint8_t options,
                         ApplicationCallback callback);
// The instance handle given to runtime_start (for window creation).
void* runtime_instance();
// Stores, value tables, system variables, locale entry and command line; stops at the first failure.
ResultCode runtime_core_init(std::uint16_t count, StringValue command_line, const char* const* arguments);
// Application events, language, identity, folders, dictionary, diagnostic hook.
ResultCode runtime_application_init(StringValue identifier, StringValue description, std::uint8_t options,
                                    ApplicationCallback callback);
// Ends the run: the end event, shutdown, and the exit code (first non-zero of main result, event, shutdown; 0 below 128).
int runtime_finish(ApplicationCallback callback, ResultCode main_result);
// Releases arrays and value tables and runs the pool end check; the owner tag of a leaked block, or 0.
ResultCode runtime_shutdown();
// Sets the identity: _TRACE from the TRACE option, the application name and description, the folders.
ResultCode set_application_identity(StringValue identifier, StringValue description);
// The exit-code rule of runtime_finish, on its own.
int runtime_exit_code(ResultCode main_result, ResultCode end_result, ResultCode shutdown_result);
