/*
 * Translates parameter numbers to names and back, and finds a parameter's current value. A number
 * selects a name from the catalogue, to which a prefix chosen by _AUX may be added. The value is
 * then sought in an option text under the prefixed name, next under the plain name, and at last by
 * evaluating the name as an expression. Intermediate texts lie on the work stack, so functions
 * take a mark first and give the stack back to it when they hand over their result.
 */
#include "runtime/data/program_params.h"

#include <cstring>
#include <string>

#include "runtime/core/delimited_list.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"

namespace {

// The first name has number base + 1; the base itself names nothing.
struct ParameterList {
  std::uint16_t base;
  const char* names;
};

// Bases must ascend, since parameter_base_name takes the last one not above the number. Names are
// numbered by position, so inserting one renumbers those behind it. A list must also end before
// the next base: the one at 10 has 19 names, 11 to 29, and a twentieth would get number 30, which
// belongs to the next list.
constexpr ParameterList kCatalogue[] = {
    {0, "MODULES$,MENU$,CALLER$,SUBMENU$,LOAD$,EXEC$,COUNTER$,MAX_IDS_ATTR%,STATMSG$"},
    {10, "SCREENSIZE$,SET$,OPEN$,EDIT$,NOEDIT$,WRITE$,DOC$,DOCSETS$,HELP$,SAVED$,HIDDEN$,RELOPT%,UNICNDX%,AUTONDX%,"
         "KEYMAP%,SCANDEF$,SCANWIN$,SCANSET$,VOIDMODE%"},
    {30, "NUMCAB$,WRITECAB0$,WRITECABS$,WRITELINS$,FITCLC$,FTCLC$,READCABS$,READLINS$,LNINS$,LNDEL$,ALARMLINS$,"
         "BOUNDS$,DOCTYPETXT$,MODE$,FASTFIND$,FLDUPDATE$,BEGINFLD%,MAXLIN%"},
    {50, "FD$,ALARM$,ASSIGN$,LNASSIGN$,FILEDEF$,PERFORM$,UPDFIELDS$,WIDTHS$,TYPES$,WINDOWS$,CLEAR$,ON_CONFIRM$,"
         "ON_CANCEL$,USR_COND$,IK$(1),IK$(2),IK$(3)"},
    {70, "ATEND$,BRKEND$,BREAK$,COND$,MAXLINE%,LINESTEP%,TOTALBASE%,CONTINUE%,EXTRASTEP%,TITLE$,WD"},
    {90, "DEVICE$,DOCNAME$,ACBOUND$,INDEX%,LIMITS$,AUXLOAD$,RESET$,STEPS$,PRCNAME$"},
    {100, "ACCEPT_PRC%,WINNAME$,PROG_MODE$,PARM_FILE$,PARM_FILE_WRITE$,SOURCEFILE%,IMP_MODE%,RD_EXP$,WR_EXP$,"
          "EOT_EXP$,RD_COND$,TARGET$,LOAD_IMPORT$,MNU_IMPORT$,AUTO_IMPORT$,STRUCT$"},
};

ScreenOptionsFunction g_screen_options = nullptr;

// The prefix chosen by _AUX (empty when _AUX is 0 or names no item).
StringValue parameter_prefix() {
  std::int16_t aux = state_word_get(sysvar::aux);
  if (aux <= 0) return StringValue{"", 0};
  return text_trim(list_item(env_read(env::misc, kParameterPrefixEntry), ',', static_cast<std::uint16_t>(aux)),
                   trim::both);
}

// Pushes the value of name found in options; 0, or 0xFFFF when absent.
ResultCode push_option(StringValue options, StringValue name) {
  // Missing options count as an absent name, not as an error, so parameter_value goes on to its
  // next source.
  if (options.pointer == nullptr || options.length == 0) return rc::nothing;
  return option_push(options, name);
}

}  // namespace

StringValue parameter_base_name(std::uint16_t number) {
  const ParameterList* list = nullptr;
  for (const ParameterList& candidate : kCatalogue)
    if (candidate.base <= number) list = &candidate;
  if (!list || number == list->base) return StringValue{"", 0};
  return list_item(sv(list->names), ',', static_cast<std::uint16_t>(number - list->base));
}

// The reverse of parameter_base_name, for names without a prefix: MODE$ is item 14 of the list at
// 30, so its number is 44.
std::uint16_t parameter_number(StringValue name) {
  if (name.pointer == nullptr || name.length == 0) return 0;
  for (const ParameterList& list : kCatalogue) {
    std::uint16_t n = list_find(sv(list.names), ',', name);
    if (n != 0) return static_cast<std::uint16_t>(list.base + n);
  }
  return 0;
}

StringValue parameter_name(std::uint16_t number) {
  StackMark mark = work_stack_mark();
  StringValue name = parameter_base_name(number);
  if (name.length == 0) return string_value_error(rc::data_error);
  StringValue prefix = parameter_prefix();
  // With prefix A, FD$ becomes A.FD$; without one the plain name is the full name.
  if (prefix.length == 0) return work_stack_return(mark, name);
  // The prefix points into the store: copy it before joining.
  StringValue full = string_value_format(0xFFFF, "%.*s.%.*s", prefix.length, prefix.pointer, name.length, name.pointer);
  return work_stack_return(mark, full);
}

StringValue parameter_value(std::uint16_t number, std::int16_t item, StringValue options) {
  StackMark mark = work_stack_mark();
  StringValue base = parameter_base_name(number);
  if (base.length == 0) return string_value_error(rc::data_error);
  // The options may lie in the store, which grows below: keep a copy of them on the stack.
  if (options.pointer && options.length) {
    if (work_stack_push(options) != 0) return string_value_error(rc::out_of_memory);
    options = work_stack_top();
  }
  StringValue full = parameter_name(number);
  if (full.pointer == nullptr) {
    work_stack_release(mark);
    return full;
  }
  ResultCode found = push_option(options, full);
  // Differing lengths mean that a prefix was added; otherwise this would repeat the same search.
  // Only absence leads on to the plain name, while an error ends the lookup below.
  if (found == rc::nothing && full.length != base.length) found = push_option(options, base);
  if (found != 0 && found != rc::nothing) {
    work_stack_release(mark);
    return string_value_error(found);
  }
  StringValue value;
  if (found == 0) {
    value = work_stack_top();
  } else {
    // Names with an index, such as IK$(1), can be given only as options; they are not evaluated
    // and yield an empty text.
    if (std::memchr(base.pointer, '(', base.length)) {
      work_stack_release(mark);
      return StringValue{"", 0};
    }
    std::string expression;
    // The percent sign is dropped before evaluation, so MAXLIN% is evaluated as MAXLIN, while a
    // dollar sign stays.
    for (std::uint16_t i = 0; i < base.length; ++i)
      if (base.pointer[i] != '%') expression.push_back(base.pointer[i]);
    value = expression_text(sv(expression));
    if (value.pointer == nullptr) {
      work_stack_release(mark);
      return value;
    }
  }
  // Items count from 1; 0 or a negative item keeps the whole value.
  if (item > 0) value = list_item(value, ',', static_cast<std::uint16_t>(item));
  return work_stack_return(mark, value);
}

std::int16_t parameter_int(std::uint16_t number, std::int16_t item) {
  StackMark mark = work_stack_mark();
  StringValue value = current_parameter(number, item);
  // Converted before the release, because the text may lie on the work stack. A failed lookup
  // gives 0, the same as a parameter whose value is 0.
  std::int16_t n = value.pointer ? text_to_int(value) : 0;
  work_stack_release(mark);
  return n;
}

StringValue current_parameter(std::uint16_t number, std::int16_t item) {
  return parameter_value(number, item, env_top(env::aux));
}

StringValue screen_parameter(std::uint16_t number, std::int16_t item) {
  // Asked anew on each call, so the options are those in force at that moment; with no function
  // installed the search falls through to the expression.
  StringValue options = g_screen_options ? g_screen_options() : StringValue{"", 0};
  return parameter_value(number, item, options);
}

void set_screen_options_function(ScreenOptionsFunction function) { g_screen_options = function; }
