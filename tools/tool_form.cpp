// tallyra-tool form.
#include "tools/tool_form.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_script.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/expression_lexer.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/field_definition.h"
#include "runtime/startup/process_arguments.h"
#include "tools/tool_eval.h"
#include "tools/tool_output.h"
#include "tools/tool_start.h"

// The letters R, K, V and C and the exit statuses in this text mirror what tool_form prints and
// returns, so a change to one side has to be made on the other too.
const char kFormUsage[] =
    "  form [--app FOLDER] [--title TITLE] [--size WxH] [--script FILE] DEFINITION\n"
    "      Runs an Accept form on the field DEFINITION (label:mask:target:initial:assignment\n"
    "      items and \" /\" options) and collects its values. With --script, or without a\n"
    "      display, the form runs on the headless display (default size 1024x768) and the\n"
    "      script drives it, one step a line: click #ID | click \"CAPTION\" | key NAME |\n"
    "      type TEXT | scan CODE | wait \"TITLE\" | expect #ID \"TEXT\" | screenshot FILE.\n"
    "      Without a display and without a script nothing can drive the form: it ends\n"
    "      at once, cancelled. When the form ends it prints:\n"
    "        R <result code>     0 confirmed, 122 cancelled, or the error met\n"
    "        K <exit key class>  0 confirmed (OK, Enter), 3 cancelled, ...\n"
    "        V <values>          the quoted values, comma-separated\n"
    "        C <condition>       the search condition of comparison targets\n"
    "        NAME=<value>        each variable named as a target or assignment\n"
    "                            (numbers and texts as eval prints them)\n"
    "      Exit status 0 when the form ran, 1 when the runtime or display could not\n"
    "      start, 2 on a usage error, 3 when a step of the script failed (its\n"
    "      \"step N (line L): ...\" line goes to standard error).\n";

namespace {

// Gives back an owned string, so its c_str() stays valid until the tool_printf call it is written
// in has returned.
std::string utf8(StringValue text) { return text_cp1252_to_utf8_string(sv_view(text)); }

// The variables named as targets (plain variables) or assignments of the definition, in order.
std::vector<std::string> named_variables(StringValue definition) {
  // Names are copied into std::string before the work stack is released below, so the list does
  // not depend on the pieces the definition was split into.
  std::vector<std::string> names;
  StackMark mark = work_stack_mark();
  DefinitionParts parts = split_definition(definition);
  std::uint16_t count = field_item_count(parts.fields);
  // Keeps the order of first appearance and drops repeats: a name that is the target of one item
  // and the assignment of another is printed once. The comparison is exact, so names that differ
  // in case stay separate.
  auto add = [&](StringValue name) {
    std::string text(sv_view(name));
    if (text.empty()) return;
    for (const std::string& known : names)
      if (known == text) return;
    names.push_back(text);
  };
  // Items and their parts count from 1; part 3 is the target and part 5 the assignment. An item
  // "Qty:999:QTY" has three parts, so its target is looked at and no assignment is.
  for (std::uint16_t n = 1; n <= count; ++n) {
    StringValue item = field_item(parts.fields, n);
    std::uint16_t part_count = field_item_part_count(item);
    if (part_count >= 3) {
      StringValue target = text_trim(field_item_part(item, 3), trim::both);
      if (target.length) {
        // A target counts as a plain variable only when its first token is a variable without the
        // field, call or builtin bits, carries no operator and is as long as the whole target.
        // Anything written after the name makes the lengths differ and keeps the target out of the
        // list.
        ExpressionToken token = expression_first_token(target);
        bool plain = (token.kind & (operand::variable | operand::number_variable)) &&
                     !(token.kind & (operand::field | operand::call | operand::builtin)) && token.op == 0 &&
                     token.operand_length == target.length;
        if (plain) add(target);
      }
    }
    // The assignment is taken as a name without the token check; only an empty one is dropped, by
    // add.
    if (part_count >= 5) add(text_trim(field_item_part(item, 5), trim::both));
  }
  work_stack_release(mark);
  return names;
}

std::string variable_line(const std::string& name) {
  StackMark mark = work_stack_mark();
  StringValue value = variable_read_value(sv(name));
  std::string line;
  // A nonzero code means the read failed; the line for that code then takes the place of the
  // value.
  if (string_value_code(value)) {
    line = eval_result_line(string_value_code(value));
  } else {
    std::uint16_t kind = variable_kind(sv(name));
    line = eval_result_line(kind == var_kind::text || kind == var_kind::array ? result_kind::text : result_kind::number);
  }
  work_stack_release(mark);
  // "N 1250" / "T text" become the value after the kind letter.
  std::string value_text = line.size() >= 2 && (line[0] == 'N' || line[0] == 'T') ? line.substr(2) : line;
  // For TOTAL, a line "N 1250" loses its first two characters and gives "TOTAL=1250". A line that
  // starts with neither letter and a blank-sized prefix is kept whole, so an error stays readable
  // after the equals sign.
  return name + "=" + value_text;
}

}  // namespace

// Starts the display, then loads the script, then starts the runtime; a failure on the way takes
// down what is already up before returning. Usage errors found before ui_init have nothing to
// undo.
int tool_form(const char* program, int argc, const char* const* argv, FILE* out, FILE* err) {
  ToolArguments arguments;
  if (!tool_parse_arguments("form", argc, argv, {"--title", "--size", "--script"}, &arguments, err)) return tool_exit::usage;
  for (const std::string& option : arguments.options) {
    // Without an equals sign find gives npos, and substr then takes the whole option as its name.
    std::string name = option.substr(0, option.find('='));
    if (name != "--title" && name != "--size" && name != "--script") {
      std::fprintf(err, "tallyra-tool form: unknown option %s\n\n%s", name.c_str(), kFormUsage);
      return tool_exit::usage;
    }
  }
  if (arguments.words.size() != 1) {
    std::fprintf(err, "tallyra-tool form: give one DEFINITION\n\n%s", kFormUsage);
    return tool_exit::usage;
  }
  bool have_title = false, have_size = false, have_script = false;
  std::string title = tool_option(arguments, "--title", &have_title);
  std::string size = tool_option(arguments, "--size", &have_size);
  std::string script = tool_option(arguments, "--script", &have_script);
  int width = 1024, height = 768;
  if (have_size) {
    // For "800x600" x is 3, so w is 800 and h is 600. Without an x both stay 0 and fail the lower
    // bounds; end is left after the height, so "800x600px" is refused for its tail.
    std::size_t x = size.find('x');
    char* end = nullptr;
    long w = x == std::string::npos ? 0 : std::strtol(size.c_str(), &end, 10);
    long h = x == std::string::npos ? 0 : std::strtol(size.c_str() + x + 1, &end, 10);
    if (w < 320 || h < 200 || w > 8192 || h > 8192 || (end && *end)) {
      std::fprintf(err, "tallyra-tool form: --size takes WIDTHxHEIGHT (from 320x200), not %s\n", size.c_str());
      return tool_exit::usage;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
  }
  if (!have_title) title = "Tallyra";
  if (have_script) script = tool_absolute_path(script);

  UiConfig config{};
  config.display = have_script ? DisplayKind::headless : DisplayKind::automatic;
  config.width = width;
  config.height = height;
  config.title = "Tallyra";
  if (!ui_init(config)) {
    std::fprintf(err, "tallyra-tool form: the display could not be opened\n");
    return tool_exit::startup_failed;
  }
  if (have_script) {
    std::string error;
    // Loaded before the runtime starts, so a script that cannot be used leaves only the driver and
    // the display to take down.
    if (!ui_script_load_file(script.c_str(), &error)) {
      std::fprintf(err, "tallyra-tool form: %s: %s\n", script.c_str(), error.c_str());
      ui_driver_reset();
      ui_shutdown();
      return tool_exit::usage;
    }
  }
  if (tool_runtime_start(program, arguments.app, !arguments.app.empty(), err) >= 128) {
    ui_driver_reset();
    ui_shutdown();
    return tool_exit::startup_failed;
  }
  // Held until the result's texts and the variables are printed, and released before the runtime
  // finishes.
  StackMark mark = work_stack_mark();
  // Arguments arrive as UTF-8; the runtime's texts are Windows-1252.
  std::string definition_text = text_utf8_to_cp1252_string(arguments.words[0], '?');
  std::string title_text = text_utf8_to_cp1252_string(title, '?');
  StringValue definition = sv(definition_text);
  AcceptResult result = accept_form(sv(title_text), definition, true);
  tool_printf(out, "R %u\nK %u\n", static_cast<unsigned>(result.code), static_cast<unsigned>(result.exit_class));
  tool_printf(out, "V %s\nC %s\n", utf8(result.values).c_str(), utf8(result.condition).c_str());
  for (const std::string& name : named_variables(definition)) tool_printf(out, "%s\n", variable_line(name).c_str());
  work_stack_release(mark);
  // A cancelled form still ends with ok: its code shows only in the R line, and only the script
  // can change the status from here on.
  int status = tool_exit::ok;
  if (have_script) {
    // Asked before ui_driver_reset below. A script with steps left over counts as failed even when
    // none of its steps did.
    std::string failure = ui_driver_failure();
    if (failure.empty() && ui_driver_pending() > 0)
      failure = "step " + std::to_string(ui_driver_pending()) + " left: the form ended before the script did";
    if (!failure.empty()) {
      std::fprintf(err, "%s\n", failure.c_str());
      status = kFormScriptFailed;
    }
  }
  ui_driver_reset();
  tool_runtime_finish();
  ui_shutdown();
  return status;
}
