#pragma once
// Programs started by module texts: Accept forms described by a parameter
// block of a program file, and the runners of the module kinds Accept,
// AcceptRun and MantMain that run_module_command calls.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"
#include "runtime/screens/accept_form.h"

// What an Accept program's hook receives: the result record of the form.
using AcceptProgramHook = ResultCode (*)(const AcceptResult* result);

// Window flags of a maintenance window started by MantMain: the navigation buttons, the title of file
// maintenance with an initial record, and the screen's own file set.
constexpr std::uint16_t kMantMainFlags = 0x15;

// Runs the Accept form of a program reference («program[;key],block,...»): the block of the program's
// "PPN" file gives ACBOUND$ (the definition) and WINNAME$ (the title); the result record goes to the
// hook (an entry of the hook table; 0 takes ACCEPT_PRC% of the screen options). Its answer, or 163
// reported with the name ACBOUND$ or ACCEPT_PRC% when one is missing.
ResultCode run_accept_program(StringValue reference, std::uint16_t hook);
// The runner of Accept, AcceptRun and MantMain module texts.
ResultCode run_program_module(std::uint16_t kind, StringValue arguments);
// Installs the module runners of the maintenance layer, FILELOCATE's screen actions and the field help
// of F1 (hook slot 5) at start.
void mant_install();
