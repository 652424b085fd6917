// Scanning of the expression language: preparation of a text, tokens, arguments, statements.
#include "runtime/expr/expression_lexer.h"

#include <array>
#include <cstring>

#include "runtime/core/work_stack.h"
#include "runtime/expr/builtin_dispatch.h"
#include "runtime/expr/record_field_access.h"

// Cuts expression text into tokens without computing a value. expression_prepare_text checks
// parentheses and spaces, drops the spaces and expands the _ACCEPT macros; expression_scan then
// reads one operand plus the operator behind it, and the token's next field is the position for
// the following call. What stands in parentheses is not entered: expression_call_arguments gives
// the text between them, and expression_next_argument splits it, as it also splits statements for
// expression_segment. Positions are 16-bit with 0xFFFF for "not found", and rewritten texts are
// built on the work stack.
const char kOperatorList[] = "*,/,!,%,\xF7,+,-,=,>,<,==,>=,<=,<>,&,|,@,&&,||,@@";

namespace {

// Marks the characters that end an operand. Besides true operators these include parentheses, ":",
// ";" and ",", for which single_operator gives op::none. The cast to unsigned char keeps \xF7 from
// becoming a negative index where char is signed.
constexpr std::array<bool, 256> make_operator_table() {
  std::array<bool, 256> table{};
  for (const char* p = "*/!%\xF7+-(;,:)=><&@|"; *p; ++p) table[static_cast<unsigned char>(*p)] = true;
  return table;
}
constexpr std::array<bool, 256> kOperatorChar = make_operator_table();

// Decides whether two characters are taken as one operator. "-" is absent, so in «A*-3» the "*"
// stands alone and the next scan finds an empty operand followed by minus.
constexpr bool is_second_char(char c) {
  return c == '=' || c == '>' || c == '<' || c == '&' || c == '@' || c == '|';
}

// Indexed by operator number, so a change to the numbers in namespace op must be matched here.
// Assign (8) shares 0 with none, and bit_or (16) holds the highest value, 5.
constexpr std::uint16_t kPrecedence[21] = {0, 4, 4, 4, 4, 4, 3, 3, 0, 2, 2, 2, 2, 2, 2, 1, 5, 1, 1, 1, 1};

std::uint16_t single_operator(char c) {
  switch (c) {
    case '*': return op::multiply;
    case '/': return op::divide;
    case '!': return op::round;
    case '%': return op::percent;
    case '\xF7': return op::less_percent;
    case '+': return op::plus;
    case '-': return op::minus;
    case '=': return op::assign;
    case '>': return op::greater;
    case '<': return op::less;
    case '&': return op::bit_and;
    case '|': return op::bit_or;
    case '@': return op::at;
    default: return op::none;
  }
}

std::uint16_t double_operator(char a, char b) {
  switch (a) {
    case '=': return b == '=' ? op::equal : op::none;
    case '>': return b == '=' ? op::greater_equal : op::none;
    case '<': return b == '=' ? op::less_equal : b == '>' ? op::not_equal : op::none;
    case '&': return b == '&' ? op::logical_and : op::none;
    case '|': return b == '|' ? op::logical_or : op::none;
    case '@': return b == '@' ? op::at_at : op::none;
    default: return op::none;
  }
}

inline bool is_quote(char c) { return c == '\'' || c == '"'; }

// Kind of an operand's bytes (without the call bits).
std::uint16_t operand_kind(const char* p, std::uint16_t length) {
  // An empty operand, as before the sign in «-5», counts as a number literal; the return also
  // keeps p[0] below from being read for it.
  if (length == 0) return operand::number_literal;
  bool single = false, dbl = false, dollar = false, hash = false, brace = false;
  for (std::uint16_t i = 0; i < length; ++i) {
    switch (p[i]) {
      case '\'': single = true; break;
      case '"': dbl = true; break;
      case '$': dollar = true; break;
      case '#': hash = true; break;
      case '{': brace = true; break;
      default: break;
    }
  }
  // The order of these tests is the priority: a quote outranks "$", so '$5' in quotes is plain
  // text and not a variable, and "{" counts only when none of the other marks occurs.
  if (single || dbl) return operand::text;
  if (dollar) return operand::text | operand::variable;
  if (hash) return operand::variable | operand::number_variable;
  if (brace) {
    // A text field (type letter of "ABCDF") is a text operand.
    std::uint16_t file = 0, field = 0;
    if (record_field_resolve(string_value_make(p, length), &file, &field) == 0) {
      const char type = record_field_type(file, field);
      // The test of type itself is needed because strchr also finds the terminating zero, so a
      // type of 0 would pass as a text field.
      if (type && std::strchr("ABCDF", type)) return operand::field | operand::text;
    }
    return operand::field;
  }
  return static_cast<unsigned char>(p[0]) < 'A' ? operand::number_literal : operand::variable;
}

// Position of the first operator character at or after i (quotes skipped), or length.
// A "%" that ends an integer variable name («N%», followed by an operator character or
// the end) belongs to the name; elsewhere it is the percent operator («200%16», «A%B»).
std::uint16_t find_operator(const char* p, std::uint16_t length, std::uint16_t i) {
  const std::uint16_t start = i;
  // Only a name starting at "A" or above can own a trailing "%". In «N%+1» the operand is «N%» and
  // the result is position 2; in «200%16» the first character is a digit, so the result is 3, the
  // "%" itself.
  bool plain_name = i < length && static_cast<unsigned char>(p[i]) >= 'A';
  while (i < length) {
    const char c = p[i];
    if (is_quote(c)) {
      plain_name = false;
      ++i;
      while (i < length && p[i] != c) ++i;
      if (i < length) ++i;
      continue;
    }
    if (kOperatorChar[static_cast<unsigned char>(c)]) {
      if (c == '%' && plain_name && i > start &&
          (i + 1 >= length || kOperatorChar[static_cast<unsigned char>(p[i + 1])])) {
        ++i;
        continue;
      }
      return i;
    }
    // A name already marked by "$", "#" or "{" is not an integer name, so a later "%" is its
    // operator.
    if (c == '$' || c == '#' || c == '{') plain_name = false;
    ++i;
  }
  return length;
}

}  // namespace

bool is_operator_char(char c) { return kOperatorChar[static_cast<unsigned char>(c)]; }

std::uint16_t operator_precedence(std::uint16_t number) { return number <= 20 ? kPrecedence[number] : 0; }

std::uint16_t expression_matching_paren(StringValue text, std::uint16_t open) {
  const char* p = text.pointer;
  int depth = 0;
  for (std::uint16_t i = open; i < text.length; ++i) {
    const char c = p[i];
    if (is_quote(c)) {
      ++i;
      while (i < text.length && p[i] != c) ++i;
      // Must return here: with a length of 65535, the loop's ++i would wrap the 16-bit position to
      // 0 and start over.
      if (i >= text.length) return 0xFFFF;
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return i;
    }
  }
  return 0xFFFF;
}

// Reads one token; position must not exceed the text length, since operand_length is an unsigned
// difference. «A+2*B» gives "A", plus, next 2; then "2", multiply, next 4; then "B", none, next 5,
// which is the length.
void expression_scan(StringValue text, std::uint16_t position, ExpressionToken* token) {
  const char* p = text.pointer;
  const std::uint16_t length = text.pointer ? text.length : 0;
  token->text = text;
  token->code = 0;
  token->builtin = 0;
  token->paren_length = 0;
  token->operand_start = position;
  std::uint16_t i = find_operator(p, length, position);
  token->operand_length = static_cast<std::uint16_t>(i - position);
  token->kind = operand_kind(p + position, token->operand_length);
  if (i < length && p[i] == '(') {
    std::uint16_t close = expression_matching_paren(text, i);
    // An unclosed parenthesis is taken to run to the end of the text, which leaves no operator
    // behind it.
    if (close == 0xFFFF) close = length;
    token->paren_length = static_cast<std::uint16_t>(close - i);
    if (token->operand_length == 0) {
      token->kind = operand::group;
    } else {
      token->builtin = builtin_lookup(string_value_make(p + position, token->operand_length));
      // The call bit is added to the type bits already found, so a name with "$" that is no
      // built-in gets text, variable and call: 1 + 2 + 16 = 19.
      token->kind = static_cast<std::uint16_t>(token->kind | (token->builtin ? operand::builtin : operand::call));
    }
    // The search resumes behind the closing parenthesis, so operators inside the arguments never
    // end this token.
    i = close < length ? find_operator(p, length, static_cast<std::uint16_t>(close + 1)) : length;
  }
  if (i >= length) {
    token->op = op::none;
    token->next = length;
  } else {
    const char c = p[i];
    std::uint16_t number = op::none;
    std::uint16_t next = static_cast<std::uint16_t>(i + 1);
    // Tested before the two-character case; otherwise a separator followed by a character such as
    // "@" would swallow it and move next one too far.
    if (c == ';' || c == ',') {
      number = op::none;  // a separator: the statement ends behind it
    } else if (i + 1 < length && is_second_char(p[i + 1])) {
      // Not in the list («=<»): number 0, the statement ends and scanning resumes behind it.
      number = double_operator(c, p[i + 1]);
      next = static_cast<std::uint16_t>(i + 2);
    } else {
      number = single_operator(c);
    }
    token->op = number;
    token->next = next;
  }
  token->precedence = kPrecedence[token->op];
}

StringValue expression_operand(const ExpressionToken* token) {
  return string_value_make(token->text.pointer + token->operand_start, token->operand_length);
}

StringValue expression_call_arguments(const ExpressionToken* token) {
  // Zero means no parentheses at all; «F()» has a paren_length of 1 and reaches the lines below,
  // giving an empty text too. For «F(1;2)» start is 2 and the length 4 - 1 = 3, hence «1;2».
  if (token->paren_length == 0) return string_value_make(token->text.pointer, 0);
  const std::uint16_t start = static_cast<std::uint16_t>(token->operand_start + token->operand_length + 1);
  return string_value_make(token->text.pointer + start, static_cast<std::uint16_t>(token->paren_length - 1));
}

bool expression_next_argument(StringValue arguments, std::uint16_t* position, StringValue* argument) {
  const char* p = arguments.pointer;
  const std::uint16_t length = arguments.pointer ? arguments.length : 0;
  std::uint16_t i = *position;
  // Being at the end still yields one empty argument when a separator stands just before it: «1;»
  // gives "1" and then "". An empty argument text gives none. After the last argument the position
  // is length + 1, which ends the sequence.
  if (i > length || (i == length && (length == 0 || i == 0 || (p[i - 1] != ';' && p[i - 1] != ',')))) return false;
  const std::uint16_t start = i;
  int depth = 0;
  while (i < length) {
    const char c = p[i];
    if (is_quote(c)) {
      ++i;
      while (i < length && p[i] != c) ++i;
      if (i < length) ++i;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (depth <= 0 && (c == ';' || c == ',')) {
      break;
    }
    ++i;
  }
  *argument = string_value_make(p + start, static_cast<std::uint16_t>(i - start));
  *position = i < length ? static_cast<std::uint16_t>(i + 1) : static_cast<std::uint16_t>(length + 1);
  return true;
}

namespace {

// The call is replaced by before, its own argument text, then after. Since name ends with "(", its
// length also locates the opening parenthesis.
struct MacroTemplate {
  const char* name;  // with its "("
  const char* before;
  const char* after;
};
constexpr MacroTemplate kMacros[2] = {
    {"_ACCEPT#(", "FN#VALN(FN$TRIM(FN$PARM(_$(.envvar;.dialog);", ");'FIT'))"},
    {"_ACCEPT$(", "FN$TRIM(FN$PARM(_$(.envvar;.dialog);", ");'FIT')"},
};

// Position of a plain pattern in a text, 0xFFFF when absent.
std::uint16_t find_plain(StringValue text, const char* pattern) {
  const std::size_t n = std::strlen(pattern);
  if (text.length < n) return 0xFFFF;
  for (std::size_t i = 0; i + n <= text.length; ++i) {
    if (std::memcmp(text.pointer + i, pattern, n) == 0) return static_cast<std::uint16_t>(i);
  }
  return 0xFFFF;
}

// One macro call replaced by its template; false when the text holds none of this macro.
bool expand_one(StringValue* text, const MacroTemplate& macro, ResultCode* code) {
  const std::uint16_t at = find_plain(*text, macro.name);
  if (at == 0xFFFF) return false;
  // Index of the macro's "(": «_ACCEPT$(» has 9 characters, so a match at 0 gives 8.
  const std::uint16_t open = static_cast<std::uint16_t>(at + std::strlen(macro.name) - 1);
  std::uint16_t close = expression_matching_paren(*text, open);
  if (close == 0xFFFF) close = static_cast<std::uint16_t>(text->length - 1);
  const std::size_t before = std::strlen(macro.before);
  const std::size_t after = std::strlen(macro.after);
  // When "(" is the last character, close equals open and the plain subtraction would wrap.
  const std::size_t argument = close > open ? close - open - 1 : 0;
  // For «_ACCEPT$(X)» this is 0 + 36 + 1 + 8 + 0 = 45. It is summed in size_t so that the limit
  // check sees the true size before it is narrowed to 16 bits.
  const std::size_t total = at + before + argument + after + (text->length - close - 1);
  if (total > 0xFFFF) {
    *code = rc::string_too_long;
    // Returns false as for "not found"; the caller tells the two apart by *code.
    return false;
  }
  // Holds on to the old text, which is still read while the new entry is filled; *text changes
  // only once the result is complete.
  const StringValue source = *text;
  *code = work_stack_alloc(static_cast<std::uint16_t>(total), 0xFF);
  if (*code != 0) return false;
  char* out = const_cast<char*>(work_stack_top().pointer);
  std::size_t o = 0;
  std::memmove(out + o, source.pointer, at);
  o += at;
  std::memcpy(out + o, macro.before, before);
  o += before;
  std::memmove(out + o, source.pointer + open + 1, argument);
  o += argument;
  std::memcpy(out + o, macro.after, after);
  o += after;
  std::memmove(out + o, source.pointer + close + 1, source.length - close - 1);
  *text = work_stack_top();
  return true;
}

}  // namespace

// Checks first and rewrites afterwards, so a text that fails a check allocates nothing. On failure
// *prepared is still the original text, and later failures may leave entries on the work stack for
// the caller to release.
ResultCode expression_prepare_text(StringValue text, StringValue* prepared, std::uint16_t* detail_start) {
  *prepared = text;
  *detail_start = 0;
  // A value without a pointer carries a code instead of text, and that code is passed on.
  if (!text.pointer) return string_value_code(text);
  const char* p = text.pointer;
  const std::uint16_t length = text.length;
  int opens = 0, closes = 0;
  bool spaces = false;
  std::uint16_t bad_space = 0xFFFF;
  // 32-bit positions: an unclosed quote runs the position up to length, which may be 65535.
  for (std::uint32_t i = 0; i < length; ++i) {
    const char c = p[i];
    if (is_quote(c)) {
      ++i;
      while (i < length && p[i] != c) ++i;
      continue;
    }
    if (c == '(') {
      ++opens;
    } else if (c == ')') {
      ++closes;
    } else if (c == ' ') {
      const std::uint16_t start = static_cast<std::uint16_t>(i);
      while (i + 1 < length && p[i + 1] == ' ') ++i;
      spaces = true;
      // A run of spaces must touch an operator character (or the start or end of the text).
      const bool before_ok = start == 0 || kOperatorChar[static_cast<unsigned char>(p[start - 1])];
      const bool after_ok = i + 1 >= length || kOperatorChar[static_cast<unsigned char>(p[i + 1])];
      // Only the first bad run is kept. In «A B» the space at 1 touches no operator, so the detail
      // offset is 1; «A + B» passes.
      if (!before_ok && !after_ok && bad_space == 0xFFFF) bad_space = start;
    }
  }
  // Unequal parentheses take precedence over a bad space, and then *detail_start stays 0.
  if (opens != closes) return rc::loop_failure;
  if (bad_space != 0xFFFF) {
    *detail_start = bad_space;
    return rc::syntax_error;
  }
  StringValue current = text;
  if (spaces) {
    // The full length is enough, as dropping spaces can only shorten the text.
    ResultCode code = work_stack_alloc(length, 0xFF);
    if (code != 0) return code;
    char* out = const_cast<char*>(work_stack_top().pointer);
    std::uint16_t o = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
      const char c = p[i];
      // Quoted parts are copied whole, so their spaces survive.
      if (is_quote(c)) {
        out[o++] = c;
        ++i;
        while (i < length && p[i] != c) out[o++] = p[i++];
        if (i < length) out[o++] = p[i];
        continue;
      }
      if (c != ' ') out[o++] = c;
    }
    // Covers just the bytes written: «A + B» reserves 5 and uses 3.
    current = string_value_make(out, o);
  }
  if (find_plain(current, "_ACCEPT") != 0xFFFF) {
    for (const MacroTemplate& macro : kMacros) {
      ResultCode code = 0;
      // Each pass replaces one call and the templates contain no _ACCEPT themselves, so the loop
      // ends; a macro nested in an argument is picked up by a later pass.
      while (expand_one(&current, macro, &code)) {
      }
      if (code != 0) return code;
    }
  }
  *prepared = current;
  return 0;
}

StringValue expression_prepare(StringValue text) {
  const StackMark mark = work_stack_mark();
  StringValue prepared;
  std::uint16_t detail = 0;
  const ResultCode code = expression_prepare_text(text, &prepared, &detail);
  if (code != 0) {
    // Drops whatever entries were made before the failure.
    work_stack_release(mark);
    return string_value_error(code);
  }
  // An equal pointer means nothing was allocated. Otherwise space removal and each macro may have
  // added an entry, and work_stack_return goes back to the mark with the final text.
  if (prepared.pointer == text.pointer) return prepared;
  return work_stack_return(mark, prepared);
}

ExpressionToken expression_first_token(StringValue text) {
  ExpressionToken token{};
  expression_scan(text, 0, &token);
  return token;
}

// Unlike expression_operand this includes the parentheses: «F(1;2)+3» gives 1 + 4 + 1 = 6
// characters, «F(1;2)».
StringValue expression_first_operand(StringValue text, std::uint16_t start) {
  if (!text.pointer) return text;
  if (start > text.length) start = text.length;
  ExpressionToken token{};
  expression_scan(text, start, &token);
  std::uint16_t length = token.operand_length;
  if (token.paren_length) length = static_cast<std::uint16_t>(length + token.paren_length + 1);
  // With an unclosed parenthesis the + 1 for ")" points past the end: «F(12» computes 5 and is cut
  // to 4.
  if (token.operand_start + length > text.length) length = static_cast<std::uint16_t>(text.length - token.operand_start);
  return string_value_make(text.pointer + token.operand_start, length);
}

// Walks from the start on each call: for «A=1;B=2» and n = 2 the second step begins at 4 and gives
// «B=2». An n of 0 or beyond the last statement gives an empty text.
StringValue expression_segment(StringValue text, std::uint16_t n) {
  if (!text.pointer) return text;
  std::uint16_t position = 0;
  StringValue segment = string_value_make(text.pointer + text.length, 0);
  for (std::uint16_t i = 1; i <= n; ++i) {
    if (!expression_next_argument(text, &position, &segment)) return string_value_make(text.pointer + text.length, 0);
  }
  return n == 0 ? string_value_make(text.pointer, 0) : segment;
}
