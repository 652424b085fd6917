#pragma once
// Compiled statement lists: a statement list handed to the evaluator again is not prepared and
// scanned again. The cache keeps, per distinct text, its prepared copy and, filled in as the
// evaluator first meets them, the tokens of every position together with what the evaluator
// resolved for their operands (a variable's index, a literal's value, a call's split arguments).
// What may change between runs is kept with what it was resolved against (the variables' epoch,
// _PRECIS) and resolved again when that differs. See statement_cache.cpp for the design note.
#include <cstdint>
#include <string>

#include "runtime/core/string_value.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/variables.h"

struct CompiledStatement;  // one cached statement list (opaque)
struct StatementProgram;   // the compiled program of one statement (statement_program.h)

// What the evaluator resolved for the operand of one token (all fields start unknown).
struct CompiledSlot {
  ExpressionToken token;          // the scanned token, positions from the start of the prepared text
  std::uint16_t segment_end;      // end of the text it was scanned in, from the same start
  // A variable read or assigned: what variable_lookup gave for it (the index may be 0xFFFF while
  // the variable does not exist), valid while variables_epoch() is var_epoch (0: not looked up).
  std::uint32_t var_epoch;
  VariableRef var;
  // A number literal: the pushed value (or the code) at the _PRECIS of number_precision.
  bool number_known;
  std::int16_t number_precision;
  ResultCode number_code;
  std::int64_t number;
  // A text literal: its normalised bytes.
  bool literal_known;
  std::string literal;
  // A call: its arguments split once (at most the first 16 kept), argument_count in all.
  bool arguments_known;
  std::uint16_t argument_count;
  std::uint16_t argument_first;   // index of the first kept argument in the statement's list
  // A built-in call: whether its arguments may be kept aside (builtin_direct_possible); 0 not yet known, 1 yes, 2 no.
  std::uint8_t direct;
  // The first token of a statement: its program (statement_program.h); program_state 0 not tried
  // yet, 1 compiled, 2 the statement is scanned every time.
  std::uint8_t program_state;
  StatementProgram* program;
};

// Turns the cache on or off (on at start). Off, every evaluation prepares and scans afresh;
// turning it off also empties it.
void statement_cache_set_enabled(bool on);
bool statement_cache_enabled();
// Forgets every compiled statement (one still running is freed when it ends).
void statement_cache_clear();

// The compiled form of text (the caller's raw text), prepared and entered when new, or null when
// it cannot be cached (the cache is off, the text does not prepare, or is too long); then the
// caller evaluates afresh. A returned statement is pinned until statement_cache_release; its
// prepared text is statement_cache_prepared and stays in place while pinned.
CompiledStatement* statement_cache_acquire(StringValue text);
void statement_cache_release(CompiledStatement* statement);
StringValue statement_cache_prepared(const CompiledStatement* statement);
// Takes, on the work stack, the entries a fresh preparation of the text would leave (none when
// the text needs no preparation); 0, or 145 when they do not fit (the caller releases).
ResultCode statement_cache_reserve(const CompiledStatement* statement);
// Whether statement_cache_reserve takes any entry.
bool statement_cache_reserves(const CompiledStatement* statement);

// The statement whose tokens the evaluator uses now (null: scan every text); returns the one
// that was current before, to be put back when the evaluation ends.
CompiledStatement* statement_cache_enter(CompiledStatement* statement);

// Scans the token at position of text into *token, from the current statement when text lies
// in its prepared text. Returns the token's slot there, or null when the token was scanned
// afresh (no current statement, another text, or an operand that is a field reference, whose
// kind follows the dictionary).
CompiledSlot* statement_cache_scan(StringValue text, std::uint16_t position, ExpressionToken* token);

// Keeps the normalised bytes of a text literal's slot.
void statement_cache_keep_literal(CompiledSlot* slot, StringValue literal);
// The kept arguments of a call slot: arguments 1..min(count, 16) into out (16 places).
void statement_cache_arguments(const CompiledSlot* slot, StringValue* out);
// Keeps the split arguments of a call slot (count in all, the first min(count, 16) given).
void statement_cache_keep_arguments(CompiledSlot* slot, const StringValue* arguments, std::uint16_t count);

// Hands a compiled program of the statement beginning at slot to the current statement, which
// frees it with itself.
void statement_cache_keep_program(CompiledSlot* slot, StatementProgram* program);
// Counts one statement run by its program (declined: it ran as a scan after all).
void statement_cache_count_program(bool declined);

// Counters for tests and benchmarks.
struct StatementCacheStats {
  std::uint32_t entries;
  std::uint32_t bytes;       // approximate memory held
  std::uint64_t hits;
  std::uint64_t misses;      // compiled anew
  std::uint64_t evictions;
  std::uint64_t uncached;    // evaluated afresh (off, too long, not preparable, pinned stale)
  std::uint64_t program_runs;      // statements run by their compiled program
  std::uint64_t program_declines;  // statements whose program left them to the scan
};
StatementCacheStats statement_cache_stats();
