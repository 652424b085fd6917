#pragma once
// Module texts: a kind name ("MantMain", "ExpEval", ...) followed by its
// arguments, separated by a blank when the text holds one, else by ",".
// Placeholders «[NAME]» are expanded before the kind is looked up.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace module_kind_number {
constexpr std::uint16_t menu = 1;
constexpr std::uint16_t accept = 2;
constexpr std::uint16_t accept_run = 3;
constexpr std::uint16_t mant_main = 5;
constexpr std::uint16_t exp_eval = 19;
constexpr std::uint16_t count = 19;
}  // namespace module_kind_number

extern const char kModuleKinds[];  // "Menu,Accept,AcceptRun,...,ExpEval"

// A module text taken apart: kind 0 with code 163 when the first word is no kind name.
struct ModuleText {
  std::uint16_t kind;
  ResultCode code;
  StringValue arguments;  // inside the expanded text, a new work-stack entry
};

// The kind and arguments of a module text (placeholders expanded first).
ModuleText module_kind(StringValue text);
// The text itself when it is a module text, else the default kind's name, a blank and the text (new work-stack text).
StringValue as_module(StringValue text, std::uint16_t default_kind);
// Runs a module text completed with the default kind: ExpEval evaluates its first comma item; Accept,
// AcceptRun and MantMain go to the runner installed for them; any other kind gives 147.
ResultCode run_module_command(StringValue text, std::uint16_t default_kind);

// Runs the arguments of a module kind; installed by the layers that open forms and maintenance windows.
using ModuleRunner = ResultCode (*)(std::uint16_t kind, StringValue arguments);
// Installs (null removes) the runner of a kind; 163 for a kind outside 1..19.
ResultCode set_module_runner(std::uint16_t kind, ModuleRunner runner);
