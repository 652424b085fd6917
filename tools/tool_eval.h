#pragma once
// tallyra-tool eval: starts the runtime as the till does and evaluates expressions,
// one result line each.
#include <cstdio>
#include <string>

// Exit codes of the tool.
namespace tool_exit {
constexpr int ok = 0;
constexpr int startup_failed = 1;
constexpr int usage = 2;
}  // namespace tool_exit

// The usage texts: the head of the whole text, the eval section and the --help section.
extern const char kToolUsage[];
extern const char kEvalUsage[];
extern const char kHelpUsage[];

// One result line without its line feed: "N <number form>", "T <text as UTF-8, escaped>",
// or "E <code>\t<message>" (the result is read from the work stack's top).
std::string eval_result_line(unsigned code);
// Runs "eval [--app FOLDER] EXPRESSION..." (arguments after the word "eval"); writes result lines to out.
int tool_eval(const char* program, int argc, const char* const* argv, FILE* out, FILE* err);
