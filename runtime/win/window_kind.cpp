/*
 * Maps a window kind number to its style bits, and joins the kind's name with the application name
 * from the settings into a class name on the work stack.
 */
#include "runtime/win/window_kind.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"

const char kWindowKindNames[] = ",LnMant,Mant,MantDlg,Grid,Dialogx,DevSel,Progress";

std::uint32_t window_kind_style(std::uint16_t kind) {
  switch (kind) {
    case 0: case 1: case 2: case 8:
      return window_style::program;
    case 3: case 4: case 5: case 6: case 7: case 9: case 10:
      return window_style::dialog;
    case 11:
      return window_style::main;
    default:
      return 0xFFFFFFFFu;
  }
}

StringValue window_class_name(std::uint16_t kind, StringValue title) {
  if (kind >= window_kind::count) return string_value_error(rc::data_error);
  StackMark mark = work_stack_mark();
  // List items count from 1, so kind 2 takes item 3, "Mant", and kind 0 takes the empty first
  // item.
  StringValue name = list_item(sv(kWindowKindNames), ',', static_cast<std::uint16_t>(kind + 1));
  StringValue application = list_item(env_read(env::settings, env::apname), ':', 1);
  if (ResultCode code = work_stack_concat(name, application)) return work_stack_return(mark, string_value_error(code));
  StringValue joined = work_stack_top();
  // The title steps in only when both parts are empty, as for kind 0 without an application name.
  if (joined.length == 0) joined = title.pointer ? title : sv("");
  if (joined.length == 0) return work_stack_return(mark, string_value_error(rc::data_error));
  return work_stack_return(mark, joined);
}
