/*
 * Takes a command text apart into a module kind and its arguments and runs it. run_module_command
 * first completes the text through as_module, then parses it with module_kind and either evaluates
 * an expression itself or calls the runner that another layer has installed. The kind number ties
 * these together: it is the position of the name in the list and also the index into the runner
 * table.
 */
#include "runtime/mant/module_texts.h"

#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/placeholder_expand.h"
#include "runtime/startup/error_detail.h"

// The order is the numbering: MantMain stands fifth and is kind 5, ExpEval stands last and is kind
// 19. A name put in the middle would shift the later ones away from their constants.
const char kModuleKinds[] =
    "Menu,Accept,AcceptRun,MantAux,MantMain,MantAuto,MantMovs,LnManMain,LnNavMain,PrcExec,Report,Reorg,Copy,"
    "FileTrans,Help,Perform,FontSet,WizzSelect,ExpEval";

namespace {

// Indexed directly by kind; slot 0 stays empty because set_module_runner refuses kind 0.
ModuleRunner g_runners[module_kind_number::count + 1] = {};

}  // namespace

ModuleText module_kind(StringValue text) {
  if (text.pointer == nullptr) return ModuleText{0, string_value_code(text), StringValue{"", 0}};
  StringValue expanded = expand_placeholders(text, 0, StringValue{"", 0});
  if (expanded.pointer == nullptr) return ModuleText{0, string_value_code(expanded), StringValue{"", 0}};
  // A blank anywhere wins over a comma: "Accept MAIN,2" gives the arguments "MAIN,2".
  // "ExpEval,A=1" is split at the comma, but "ExpEval,A = 1" is cut at its first blank, and
  // "ExpEval,A" is no kind.
  char separator = std::memchr(expanded.pointer, ' ', expanded.length) ? ' ' : ',';
  const void* at = std::memchr(expanded.pointer, separator, expanded.length);
  std::uint16_t word = at ? static_cast<std::uint16_t>(static_cast<const char*>(at) - expanded.pointer) : expanded.length;
  std::uint16_t kind = list_find(sv(kModuleKinds), ',', StringValue{expanded.pointer, word});
  if (kind == 0) return ModuleText{0, rc::data_error, StringValue{"", 0}};
  // Without a separator the whole text is the kind and the arguments are empty.
  std::uint16_t rest = at ? static_cast<std::uint16_t>(word + 1) : expanded.length;
  return ModuleText{kind, 0, StringValue{expanded.pointer + rest, static_cast<std::uint16_t>(expanded.length - rest)}};
}

StringValue as_module(StringValue text, std::uint16_t default_kind) {
  StackMark mark = work_stack_mark();
  if (text.pointer == nullptr) return text;
  ModuleText parsed = module_kind(text);
  work_stack_release(mark);
  // Only the kind is used after the release, as the arguments lay in the released entry. The text
  // goes back unexpanded, and run_module_command expands it when it parses it again.
  if (parsed.kind != 0) return work_stack_return(mark, text);
  StringValue name = list_item(sv(kModuleKinds), ',', default_kind);
  // A default kind outside the list has no name, so the text is returned as it came.
  if (name.length == 0) return work_stack_return(mark, text);
  StringValue joined = string_value_format(0xFFFF, "%.*s %.*s", name.length, name.pointer, text.length, text.pointer);
  return work_stack_return(mark, joined);
}

ResultCode run_module_command(StringValue text, std::uint16_t default_kind) {
  StackMark mark = work_stack_mark();
  StringValue module = as_module(text, default_kind);
  if (module.pointer == nullptr) return string_value_code(module);
  ModuleText parsed = module_kind(module);
  ResultCode code = parsed.code;
  if (code == 0) {
    switch (parsed.kind) {
      case module_kind_number::exp_eval:
        code = expression_execute(list_item(parsed.arguments, ',', 1));
        break;
      case module_kind_number::accept:
      case module_kind_number::accept_run:
      case module_kind_number::mant_main:
        // Without an installed runner the kind falls through and is reported as a syntax error,
        // like an unsupported one.
        if (g_runners[parsed.kind]) {
          code = g_runners[parsed.kind](parsed.kind, parsed.arguments);
          break;
        }
        [[fallthrough]];
      default:
        code = record_error(1, origin::exp_exec, rc::syntax_error, rc::syntax_error);
        report_error(rc::syntax_error, module, 0);
        break;
    }
  } else if (result_is_error(code)) {
    report_error(code, text, 0);
  }
  work_stack_release(mark);
  return code;
}

ResultCode set_module_runner(std::uint16_t kind, ModuleRunner runner) {
  if (kind == 0 || kind > module_kind_number::count) return rc::data_error;
  g_runners[kind] = runner;
  return 0;
}
