#include "pos/till_close.h"

#include <string>

#include "pos/pos_constants.h"
#include "pos/till_output.h"
#include "pos/till_store.h"
#include "pos/till_ticket.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/number_text.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/document_lines.h"
#include "runtime/data/document_save.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/mant/option_stack.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/choice_popup.h"

namespace {
// The number given to the ticket being closed (with its numbering's period, and the number it was
// stored under), and its token for the database server, until its close has gone through.
TicketNumber g_pending{"", 0, ""};
std::string g_pending_token;

void forget_pending() {
  g_pending = TicketNumber{"", 0, ""};
  g_pending_token.clear();
}

// The sellers variable: the fourth ":"-part of the sellers item (4) of the older configuration form.
StringValue sellers_variable() {
  StringValue form = message_text(sv("1015"));
  return text_trim(list_item(list_item(form, ',', 4), ':', 4), trim::both);
}

StringValue key_text(std::uint16_t file) { return text_trim(read_field(file, 1, record_half::working), trim::both); }

// Message 1024 (a closing under way on another till) with Retry and Cancel; true for Retry.
bool retry_after_closing() {
  record_error(2, 0, 0, 0);
  error_detail_clear();
  StackMark mark = work_stack_mark();
  StringValue text = message_text(sv("1024"));
  std::uint16_t answer = string_value_code(text) ? 0 : message_box(text, sv(""), box_kind::retry_cancel);
  work_stack_release(mark);
  return answer != 0 && answer != kBoxAnswerCancel;
}

// Numbers the ticket on screen (unless it has its number already) and stores it; 0 or the
// failure, *number its number (on the work stack), *fenced as store_ticket tells it.
ResultCode number_and_store(LineGrid* grid, std::uint16_t file, StringValue* number, bool* fenced) {
  *fenced = false;
  ResultCode code = 0;
  if (!state_word_test(sysvar::user03, till_flag::ticket_numbered)) {
    state_word_set(sysvar::ier, 2);
    ResultCode status = data_file_move(file, move_code::last);
    if (status >= 128) code = status;
    std::int64_t last = 0;
    if (!code && status == data_status::found) last = text_to_int64(key_text(file));
    // The last number plus one, taken once across every till sharing a database server. The
    // period is read first: a closing that commits after it started the numbers again, and the
    // save then numbers the ticket anew.
    std::int64_t next = last + 1, period = 0;
    if (!code) code = data_number_period(file, &period);
    if (!code) code = data_number_take(file, last, &next);
    if (!code) code = clear_record(file, 0);
    if (!code) code = write_field(file, 1, integer_to_text(static_cast<std::int32_t>(next), 10));
    // A save that fails (a full disk) may have stored part of the ticket: closing it again
    // stores it anew under the same number, never a second time under the next one. On the
    // server the same token finds it stored, or it stores it whole.
    if (!code) {
      g_pending = TicketNumber{std::to_string(next), period, ""};
      g_pending_token = new_ticket_token();
      state_word_flag(sysvar::user03, till_flag::ticket_numbered, true);
    }
  } else if (!g_pending.taken.empty()) {
    code = clear_record(file, 0);
    if (!code) code = write_field(file, 1, sv(g_pending.taken));
  }
  *number = key_text(file);
  if (!code && work_stack_push(*number) == 0) *number = work_stack_top();
  if (!code) {
    DocumentSave save{file, file, grid, current_option_text(), ticket_update_selector(), sv("")};
    // A ticket numbered by a template (bit 8 with no number of ours) gets its token here.
    if (g_pending_token.empty()) g_pending_token = new_ticket_token();
    code = store_ticket(&save, g_pending_token, &g_pending, fenced);
  }
  // The ticket's number is the one it was stored under (taken anew when a closing came between).
  if (!code && !g_pending.stored.empty()) {
    code = clear_record(file, 0);
    if (!code) code = write_field(file, 1, sv(g_pending.stored));
    *number = key_text(file);
    if (!code && work_stack_push(*number) == 0) *number = work_stack_top();
  }
  return code;
}
}  // namespace

ResultCode ask_seller() {
  StackMark mark = work_stack_mark();
  StringValue names = variable_read_value(sellers_variable());
  names = string_value_code(names) ? sv("") : text_trim(names, trim::both);
  std::uint16_t count = names.length ? list_count(names, ',') : 0;
  ResultCode code = 0;
  if (count >= 2) {
    std::uint16_t chosen = choose_item(message_text(sv("1008")), names, choice_flag::new_window | choice_flag::list_box);
    if (chosen == 0 || chosen == 0xFFFF) {
      variable_assign(sv("SELLER$"), sv(""));
      code = rc::cancelled;
    } else {
      close_choice_window();
      code = variable_assign(sv("SELLER$"), text_trim(list_item(names, ',', chosen), trim::both));
    }
  } else {
    code = variable_assign(sv("SELLER$"), count == 1 ? names : sv(""));
  }
  work_stack_release(mark);
  return code;
}

ResultCode print_ticket(std::uint16_t file, StringValue number, StringValue spec) {
  StackMark mark = work_stack_mark();
  // The number in the key's own form (a number field is stored right-aligned).
  ResultCode code = clear_record(file, 0);
  if (!code) code = write_field(file, 1, number);
  StringValue key = code ? sv("") : document_line_key(file, -1);
  if (!code) code = string_value_code(key);
  if (!code) code = data_file_find(file, 1, key, 0);
  if (code == data_status::found) {
    StringValue settings = current_parameter(kParamDocsets, 0);
    code = till_print_document(ticket_device(spec), till_document_part(spec, 2),
                               string_value_code(settings) ? sv("") : settings, sv(""), sv(""));
  } else if (code < 128) {
    code = 0;
  }
  work_stack_release(mark);
  return code;
}

void open_cash_drawer(StringValue spec) {
  StackMark mark = work_stack_mark();
  StringValue code = variable_read_value(sv("OPDRW$"));
  if (!string_value_code(code) && code.length) till_send_bytes(ticket_device(spec), code);
  work_stack_release(mark);
}

ResultCode close_ticket(bool print) {
  LineGrid* grid = ticket_grid();
  std::uint16_t file = ticket_file();
  if (!grid || !file) return 0;
  bool has_lines = grid->line_count > 0;
  if (has_lines && print && ask_seller() != 0) return 0;
  StackMark mark = work_stack_mark();
  StringValue spec = current_parameter(param::doc, 0);
  if (string_value_code(spec)) spec = sv("");
  ResultCode code = 0;
  StringValue number = sv("");
  bool fenced = false;
  if (has_lines) {
    ticket_total();
    for (;;) {
      code = number_and_store(grid, file, &number, &fenced);
      if (!fenced) break;
      // Another till is closing the cash: nothing of the ticket was stored and it stays on
      // screen. Its number goes (that closing starts the numbers again): a try again numbers it
      // anew.
      if (!g_pending.taken.empty()) {
        state_word_flag(sysvar::user03, till_flag::ticket_numbered, false);
        forget_pending();
      }
      if (!retry_after_closing()) return work_stack_release(mark), 0;
    }
    if (!code) {
      ResultCode found = data_file_find(file, 1, document_line_key(file, -1), 0);
      if (found >= 128) code = found;
    }
    if (!code) code = till_print_document(sv(kRegisterDevice), sv(kRegisterTemplate), sv(""), sv(""), sv(""));
    if (code > 122) return work_stack_release(mark), code;
    code = 0;
  } else if (print) {
    ResultCode status = data_file_move(file, move_code::last);
    if (status != data_status::found) return work_stack_release(mark), status >= 128 ? status : 0;
    number = key_text(file);
    if (work_stack_push(number) == 0) number = work_stack_top();
  }
  if (print) {
    code = print_ticket(file, number, spec);
    if (code > 122) return work_stack_release(mark), code;
    code = 0;
  }
  if (!has_lines || !print) open_cash_drawer(spec);
  if (has_lines) {
    clear_ticket();
    state_word_flag(sysvar::user03, till_flag::ticket_numbered, false);
    forget_pending();
  }
  work_stack_release(mark);
  return code;
}
