/*
 * Builds the F1 menu of a field, runs the chosen entry and, for a calculator, writes its total
 * back into the field. field_help_captions and field_help_choice both number the entries from
 * field_window_entries, with the help page in front when it is offered, so the two must keep the
 * same order. field_help gets the captions, asks for a choice, turns it into a module text and
 * acts on the kind of that text. Intermediate texts live on the work stack between a mark and its
 * release, and the form is made current again afterwards because a module may have switched it.
 */
#include "runtime/mant/field_help.h"

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/program_params.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/module_texts.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/field_definition.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/about_help.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"

// field_help_choice switches on the position of a name in this list, so the order here must match
// its cases 1 and 2.
const char kCalculatorNames[] = "Calculator,Add_Applet";
// The total has to stay the last field: field_help takes the last item of the form's values.
const char kCalculatorDefinition[] =
    "Accept 'Kgs:':'26','Tot:':'26' /FD$=\"_SUM#,_TOT#\":ASSIGN$=\",_SUM#+_TOT#\":_SUM#$=\"_TOT#\":NOEDIT$=\"_TOT#\"";
const char kAddAppletDefinition[] =
    "Accept 'Kgs:':'26':,'Tot:':'26' /ASSIGN$=\"0,_SCRF1#+_SCRF2#\":_SCRF1#$=\"_SCRF2#,_SCRF1#\":NOEDIT$=\"_SCRF2#\""
    ":WRITE$=\"_clc#=_SCRF2#\"";

namespace {

constexpr std::uint16_t kHelpKind = 15;
constexpr std::uint16_t kCaptionItem = 9;

// Removes one pair of matching quotes after trimming: 'A;B' in quotes gives A;B, while a text with
// different quotes at its ends, or a lone quote, comes back only trimmed.
StringValue without_quotes(StringValue text) {
  StringValue trimmed = text_trim(text, trim::both);
  if (trimmed.length >= 2) {
    char first = trimmed.pointer[0];
    if ((first == '\'' || first == '"') && trimmed.pointer[trimmed.length - 1] == first)
      return string_value_slice(trimmed, 1, static_cast<std::uint16_t>(trimmed.length - 2));
  }
  return trimmed;
}

}  // namespace

StringValue field_window_entries(StringValue windows_item) {
  StackMark mark = work_stack_mark();
  StringValue item = without_quotes(windows_item);
  std::uint16_t parts = item.length ? list_count(item, ';') : 0;
  // A single part can only be the condition, so there is no window to offer.
  if (parts < 2) return work_stack_return(mark, sv(""));
  TextSpan last = list_item_span(item, ';', parts);
  // In "W1,3;W2,4;C" the last part starts at offset 10, so 9 characters are kept and the ";"
  // before the condition goes as well.
  std::uint16_t cut = last.offset ? static_cast<std::uint16_t>(last.offset - 1) : 0;
  return work_stack_return(mark, string_value_slice(item, 0, cut));
}

StringValue field_help_captions(StringValue windows_item, bool help_offered) {
  StackMark mark = work_stack_mark();
  StringValue entries = field_window_entries(windows_item);
  StringValue captions = help_offered ? message_text(sv("0070")) : sv("");
  std::uint16_t count = entries.length ? list_count(entries, ';') : 0;
  for (std::uint16_t i = 1; i <= count; ++i) {
    StringValue caption = list_item(list_item(entries, ';', i), ',', kCaptionItem);
    if (caption.length == 0) {
      // The number counts windows, not menu lines: the first window is 1 even when the help page
      // stands above it.
      StringValue number = string_value_format(8, "%u", static_cast<unsigned>(i));
      caption = format_text_arguments(message_text(sv("0073")), &number, 1);
    }
    // A caption that failed to build is returned in place of the list, so the caller receives its
    // error code.
    if (string_value_code(caption)) return work_stack_return(mark, caption);
    if (captions.length) {
      work_stack_concat(captions, sv(","));
      // The joined text is a new one on top of the stack; captions must be fetched again after
      // each concat.
      captions = work_stack_top();
    }
    work_stack_concat(captions, caption);
    captions = work_stack_top();
  }
  return work_stack_return(mark, captions);
}

StringValue field_help_reference(StringValue help, std::uint16_t field) {
  StackMark mark = work_stack_mark();
  StringValue trimmed = text_trim(help, trim::both);
  // For field 7, "P" gives "P,7" and "P,3" gives "P,307". The remainder keeps the second form at
  // two digits, so field 107 also gives "P,307".
  StringValue reference = list_count(trimmed, ',') > 1
                              ? string_value_format(0xFFFF, "%.*s%02u", trimmed.length, trimmed.pointer, field % 100u)
                              : string_value_format(0xFFFF, "%.*s,%u", trimmed.length, trimmed.pointer,
                                                    static_cast<unsigned>(field));
  return work_stack_return(mark, reference);
}

StringValue field_help_choice(StringValue windows_item, StringValue help, std::uint16_t field, std::uint16_t choice,
                              bool help_offered) {
  StackMark mark = work_stack_mark();
  if (help_offered) {
    if (choice == 1) return work_stack_return(mark, as_module(field_help_reference(help, field), kHelpKind));
    --choice;
  }
  StringValue entries = field_window_entries(windows_item);
  std::uint16_t count = entries.length ? list_count(entries, ';') : 0;
  if (choice == 0 || choice > count) {
    work_stack_release(mark);
    return string_value_error(rc::data_error);
  }
  StringValue entry = text_trim(list_item(entries, ';', choice), trim::both);
  StringValue name = text_trim(list_item(entry, ',', 1), trim::both);
  switch (list_find(sv(kCalculatorNames), ',', name)) {
    case 1:
      return work_stack_return(mark, sv(kCalculatorDefinition));
    case 2:
      return work_stack_return(mark, sv(kAddAppletDefinition));
    default:
      // The whole entry is passed on, not just its name, because the later items are the arguments
      // of the window.
      return work_stack_return(mark, as_module(entry, module_kind_number::mant_main));
  }
}

namespace {

constexpr std::uint16_t kHelpParameter = 19;  // HELP$

// The menu's place: at the focused control (its top-left corner), y in the low and x in the high half.
std::uint32_t focused_control_position() {
  WindowHandle focus = ui_get_focus();
  if (!focus) return 0;
  GfxRect rect = ui_get_window_rect(focus);
  // Each coordinate is cut to 16 bits before packing, so a negative one cannot spill into the
  // other half. x 200 and y 100 give 100 + 200 * 65536 = 13107300.
  const std::uint32_t x = static_cast<std::uint16_t>(rect.left), y = static_cast<std::uint16_t>(rect.top);
  return y | (x << 16);
}

}  // namespace

ResultCode field_help(std::uint16_t form_number, MenuPositionFunction position) {
  FormInstance* form = form_get(form_number);
  if (!form) return 0;
  const std::uint16_t n = form->current_field;
  state_word_set(sysvar::cur_ed_fld, static_cast<std::int16_t>(n));
  StackMark mark = work_stack_mark();
  StringValue help = screen_parameter(kHelpParameter, 0);
  const bool offered = help.pointer && text_trim(help, trim::both).length;
  // Without a current field there are no windows, and the menu can hold the help page alone.
  StringValue windows = n ? screen_field_list_item(n, field_list::windows) : sv("");
  StringValue captions = field_help_captions(windows, offered);
  const std::uint16_t count = captions.pointer && captions.length ? list_count(captions, ',') : 0;
  // A single entry runs at once without a menu; with none, choice stays 0 and nothing runs.
  std::uint16_t choice = count == 1 ? 1 : 0;
  if (count > 1) {
    if (!position && state_word_get(sysvar::last_key) != key_class::ordinary) position = focused_control_position;
    choice = popup_menu(form->window, captions, position);
  }
  ResultCode code = 0;
  if (choice) {
    StringValue module = field_help_choice(windows, help, n, choice, offered);
    ModuleText parsed = module_kind(module);
    code = string_value_code(module);
    if (code == 0 && parsed.kind == module_kind_number::accept) {
      AcceptResult result = accept_form(list_item(captions, ',', choice), parsed.arguments, true);
      // The value below is set by field number alone, so the original form must be current again
      // first.
      switch_form(static_cast<std::int16_t>(form_number));
      if (result.code == 0 && result.values.pointer && result.values.length) {
        StringValue total = list_item(result.values, ',', list_count(result.values, ','));
        code = set_field_value(field_op::typed, n, text_unquote(text_trim(total, trim::both)));
      } else if (result_is_error(result.code)) {
        // An answer that is neither 0 nor an error leaves the field as it was and gives 0.
        code = result.code;
      }
    } else if (code == 0 && parsed.kind == kHelpKind) {
      // A help page that cannot be shown is told in a message box with its reference; the answer
      // stays 0.
      if (result_is_error(show_help_page(parsed.arguments))) {
        StringValue text = string_value_format(0xFFFF, "\r\n%.*s", parsed.arguments.length, parsed.arguments.pointer);
        StringValue missing = message_text(sv("0072"));
        if (work_stack_concat(missing, text) == 0) message_box(work_stack_top(), message_text(sv("0071")), box_kind::information);
      }
    } else if (code == 0) {
      code = run_module_command(module, module_kind_number::mant_main);
      if (code == 0) code = kWindowModuleRan;
    }
  }
  work_stack_release(mark);
  // The module may have closed the form, so it is looked up again by number instead of using the
  // earlier pointer.
  if (form_get(form_number)) {
    switch_form(static_cast<std::int16_t>(form_number));
    // Focus goes back to the field for codes below 128, which includes the 32 of a window that
    // ran.
    if (n && code < 128) focus_field(n);
  }
  return code;
}
