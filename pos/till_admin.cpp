/*
 * Leads from the administration key through the password to the menu and its actions. With no
 * password set, the key hands an empty one to the same check, so the menu is opened from one
 * place.
 */
#include "pos/till_admin.h"

#include "pos/pos_constants.h"
#include "pos/till_closing.h"
#include "pos/till_forms.h"
#include "pos/till_password.h"
#include "pos/till_window.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/choice_popup.h"

ResultCode check_admin_password(StringValue typed) {
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  if (!admin_password_matches(typed)) {
    show_code_message(rc::permission_denied);
    code = rc::permission_denied;
  } else {
    code = administration_menu();
    if (code) show_code_message(code);
  }
  work_stack_release(mark);
  // A denial has been shown by now and counts as handled, so it becomes 0; other codes are
  // returned as well as shown.
  return code == rc::permission_denied ? 0 : code;
}

ResultCode administration_key() {
  if (!admin_password_set()) return check_admin_password(sv(""));
  return ask_admin_password();
}

ResultCode administration_menu() {
  StackMark mark = work_stack_mark();
  std::uint16_t chosen = choose_item(message_text(sv("1004")), message_text(sv("1005")), choice_flag::new_window);
  if (chosen != 0 && chosen != 0xFFFF) close_choice_window();
  ResultCode code = 0;
  // The cases follow the order of the items in message 1005; the fifth, Cancelar, does nothing.
  // The closings show their own failures, so their codes are dropped here.
  switch (chosen) {
    case 1:
      code = maintain_articles();
      break;
    case 2:
      code = edit_user_configuration();
      break;
    case 3:
      cash_closing();
      break;
    case 4:
      period_closing();
      break;
    default:
      break;
  }
  work_stack_release(mark);
  return code >= 128 ? code : 0;
}
