/*
 * Lets the user tick recovery operations and runs the chosen ones. recovery_options saves the two
 * state words it borrows, builds the form text with recovery_definition, reads the answers back
 * through ticked and passes the resulting options word to run_recovery. The order of
 * kRecoveryOptionNames ties everything together: item n is field n of the form, answer n and bit
 * n-1 of the word.
 */
#include "runtime/mant/recovery_form.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/backup.h"
#include "runtime/mant/reorganise.h"
#include "runtime/screens/accept_form.h"
#include "runtime/startup/error_report.h"
#include "runtime/win/message_popup.h"

const char kRecoveryTitle[] = "Reorg. Options";

namespace {

constexpr std::uint16_t kCheckBoxes = 16;  // _AUXSTAT bit: logical fields become check boxes
constexpr std::uint16_t kDefaultOptions = recovery_option::unlock | recovery_option::reorganise;

// Trims on both sides of the unquoting, because blanks may stand outside the quotes as well as
// inside them. Upper case is needed for the lookup in kTruthWords; an empty answer counts as not
// ticked.
bool ticked(StringValue value) {
  StackMark mark = work_stack_mark();
  StringValue text = text_change_case(text_trim(text_unquote(text_trim(value, trim::both)), trim::both), text_case::upper);
  bool yes = text.pointer && text.length &&
             (sv_view(text) == "1" || list_find(sv(kTruthWords), ',', text) != 0);
  work_stack_release(mark);
  return yes;
}

void show_file_name(std::uint16_t, StringValue logical_name, void*) { show_message_popup(logical_name); }

}  // namespace

// For options 3 the text is
// 'UnLock:':'L1'::1,'Reorg.:':'L1'::1,'Backup:':'L1'::0,'Restore:':'L1'::0.
StringValue recovery_definition(std::uint16_t options) {
  StackMark mark = work_stack_mark();
  StringValue definition = sv("");
  const std::uint16_t count = list_count(sv(kRecoveryOptionNames), ',');
  for (std::uint16_t n = 1; n <= count; ++n) {
    StringValue name = list_item(sv(kRecoveryOptionNames), ',', n);
    StringValue item = string_value_format(0xFFFF, "%s'%.*s:':'L1'::%c", n > 1 ? "," : "", name.length, name.pointer,
                                           (options & (1u << (n - 1))) ? '1' : '0');
    if (string_value_code(item) || work_stack_concat(definition, item))
      return work_stack_return(mark, string_value_error(rc::out_of_memory));
    // The joined text on top of the stack becomes the left part of the next join; the older pieces
    // stay below it until work_stack_return drops them.
    definition = work_stack_top();
  }
  return work_stack_return(mark, definition);
}

ResultCode recovery_options() {
  const std::int16_t saved_options = state_word_get(sysvar::user01);
  const bool had_check_boxes = state_word_test(sysvar::aux_stat, kCheckBoxes);
  // Unlock and reorganise give 3; a needed backup makes it 7.
  std::uint16_t options = backup_needed() ? static_cast<std::uint16_t>(kDefaultOptions | recovery_option::backup)
                                          : kDefaultOptions;
  state_word_set(sysvar::user01, static_cast<std::int16_t>(options));
  state_word_flag(sysvar::aux_stat, kCheckBoxes, true);
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  StringValue definition = recovery_definition(options);
  if (string_value_code(definition)) {
    code = string_value_code(definition);
  } else {
    AcceptResult answer = accept_form(sv(kRecoveryTitle), definition, true);
    if (answer.code == 0) {
      const std::uint16_t count = list_count(sv(kRecoveryOptionNames), ',');
      for (std::uint16_t n = 1; n <= count; ++n) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << (n - 1));
        // Both outcomes write the bit, so an unticked default is really cleared: starting from 7
        // with only Reorg. ticked, the word goes 6, 6, 2, 2.
        options = ticked(list_item(answer.values, ',', n)) ? static_cast<std::uint16_t>(options | bit)
                                                           : static_cast<std::uint16_t>(options & ~bit);
      }
      state_word_set(sysvar::user01, static_cast<std::int16_t>(options));
      code = run_recovery(options, show_file_name, nullptr);
      // Closed after a failed run too, and before the success message appears.
      close_message_popup();
      if (code == 0) show_code_message(0);
    } else if (answer.code != rc::cancelled) {
      code = answer.code;
    }
  }
  work_stack_release(mark);
  // No path returns between the changes above and this point; a new early return would leave the
  // check box bit and _USER01 altered for the rest of the program.
  state_word_flag(sysvar::aux_stat, kCheckBoxes, had_check_boxes);
  state_word_set(sysvar::user01, saved_options);
  return code;
}
