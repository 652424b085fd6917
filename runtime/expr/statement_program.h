#pragma once
// Compiled statement programs: a statement of a cached statement list (statement_cache.h) whose
// operands are literals, plain variables, parentheses and the built-ins that only read their
// arguments, with at most one assignment to a plain variable in front, is compiled once into a
// list of steps that computes its value with numbers held in registers instead of on the work
// stack. A run either ends as the scan would (same value, codes, errors, store and variables) or
// declines before it changed anything, and the scan runs the statement instead. See
// statement_program.cpp for the design note.
#include <cstddef>
#include <cstdint>

#include "runtime/core/string_value.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/statement_cache.h"

// The program of the statement at position of text (a segment of the current compiled
// statement's prepared text); null when
// the statement holds anything a program does not take: it is then scanned every time. Compiling
// evaluates nothing.
StatementProgram* statement_program_compile(StringValue text, std::uint16_t position);
void statement_program_free(StatementProgram* program);
// The slot of the statement behind the one program was compiled for in text (null when the list
// ends there), scanned once and kept.
CompiledSlot* statement_program_follower(StatementProgram* program, StringValue text);
std::size_t statement_program_bytes(const StatementProgram* program);

// What a run that did not decline left.
struct ProgramOutcome {
  ResultCode code;     // 0, or the error of the assignment (already reported as the scan reports it)
  bool text;           // the statement's value is a text
  std::uint16_t next;  // where the statement list goes on, from the start of text
};

// Runs program for the statement it was compiled for in text, with depth_room more levels of
// nesting allowed to a scan. True: the statement's value is the one entry above the caller's
// mark (on success) and *outcome says the rest. False: it declined, nothing is changed and the
// work stack is back at the caller's mark; the caller scans the statement.
bool statement_program_run(const StatementProgram* program, StringValue text, int depth_room, ProgramOutcome* outcome);
