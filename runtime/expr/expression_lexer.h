#pragma once
// Scanning of the expression language: character classes, operators, operand kinds
// and the ExpressionToken passed from step to step.
#include <cstdint>

#include "runtime/core/string_value.h"

// Operator numbers: positions in "*,/,!,%,÷,+,-,=,>,<,==,>=,<=,<>,&,|,@,&&,||,@@".
namespace op {
constexpr std::uint16_t none = 0;
constexpr std::uint16_t multiply = 1;
constexpr std::uint16_t divide = 2;
constexpr std::uint16_t round = 3;
constexpr std::uint16_t percent = 4;
constexpr std::uint16_t less_percent = 5;
constexpr std::uint16_t plus = 6;
constexpr std::uint16_t minus = 7;
constexpr std::uint16_t assign = 8;
constexpr std::uint16_t greater = 9;
constexpr std::uint16_t less = 10;
constexpr std::uint16_t equal = 11;
constexpr std::uint16_t greater_equal = 12;
constexpr std::uint16_t less_equal = 13;
constexpr std::uint16_t not_equal = 14;
constexpr std::uint16_t bit_and = 15;
constexpr std::uint16_t bit_or = 16;
constexpr std::uint16_t at = 17;
constexpr std::uint16_t logical_and = 18;
constexpr std::uint16_t logical_or = 19;
constexpr std::uint16_t at_at = 20;
}  // namespace op

extern const char kOperatorList[];

// Operand kind bits.
namespace operand {
constexpr std::uint16_t number_literal = 0;
constexpr std::uint16_t text = 1;
constexpr std::uint16_t variable = 2;
constexpr std::uint16_t number_variable = 4;
constexpr std::uint16_t field = 8;
constexpr std::uint16_t call = 16;  // array element or application function
constexpr std::uint16_t builtin = 32;
constexpr std::uint16_t group = 64;  // parenthesised sub-expression
}  // namespace operand

struct ExpressionToken {
  StringValue text;              // the prepared expression
  std::uint16_t op;              // operator behind the operand, 0 at a separator or the end
  std::uint16_t kind;            // operand kind bits
  std::uint16_t operand_start;
  std::uint16_t operand_length;
  std::uint16_t next;            // where scanning continues
  std::uint16_t paren_length;    // distance from "(" to its ")" behind the operand, 0 if none
  std::uint16_t precedence;      // of op
  std::uint16_t builtin;         // built-in number of the operand's name, 0 if none
  ResultCode code;
};

// True for the operator characters "*/!%÷+-(;,:)=><&@|".
bool is_operator_char(char c);
// Precedence of an operator number (0 for none and "=").
std::uint16_t operator_precedence(std::uint16_t op);
// Scans one token from position into token (operand, its kind, the operator behind it).
void expression_scan(StringValue text, std::uint16_t position, ExpressionToken* token);
// The operand's bytes of a token.
StringValue expression_operand(const ExpressionToken* token);
// The text between the parentheses behind the operand (empty when there are none).
StringValue expression_call_arguments(const ExpressionToken* token);
// The next ";"/"," argument of an argument text from *position (quotes and brackets respected);
// advances *position behind its separator; false when no argument is left.
bool expression_next_argument(StringValue arguments, std::uint16_t* position, StringValue* argument);
// Position of the ")" matching the "(" at open (quotes respected); 0xFFFF when unbalanced.
std::uint16_t expression_matching_paren(StringValue text, std::uint16_t open);
// Prepares a text for evaluation: checks parentheses (129) and spaces (147), drops spaces,
// expands the _ACCEPT macros. Leaves the prepared text as the work stack's top (one entry) or
// returns the original when unchanged; {null, code} on failure with the detail reported.
StringValue expression_prepare(StringValue text);
// expression_prepare giving the code and, for 147, the offset where the failing text starts;
// *prepared is the text itself or a new work-stack entry.
ResultCode expression_prepare_text(StringValue text, StringValue* prepared, std::uint16_t* detail_start);
// The first token of a (prepared) text, without evaluating anything.
ExpressionToken expression_first_token(StringValue text);
// The text of the first operand from start.
StringValue expression_first_operand(StringValue text, std::uint16_t start);
// The text of the n-th (1-based) statement, separated by ";" or "," outside quotes and brackets.
StringValue expression_segment(StringValue text, std::uint16_t n);
