// The closings. They change, in this order and each only after the previous step succeeded: the
// cash file (one new record), the ticket file (deleted and created empty), the article counters
// (WR_EXP$ on every article), then the history (cash file emptied) or the register log (deleted).
// A failure leaves the later steps undone; the data files are never left half rewritten. On the
// database server the first three are one unit, stored whole or not at all, and the closing
// holds the closing fence (data_fence.h) from before it reads the tickets for its summary until
// that unit is committed or given up: no other till stores a ticket in between (it would be
// counted in no summary and deleted with the tickets counted).
#include "pos/till_closing.h"

#include <string>

#include "pos/pos_constants.h"
#include "pos/till_output.h"
#include "pos/till_ticket.h"
#include "runtime/core/last_error.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_fence.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/file_set.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/message_catalogue.h"

namespace {
const char kRangeAll[] = "\xFF";

// Deletes a file; true when it is gone (also when it was never there).
bool remove_file(StringValue path) {
  if (file_delete(path) == 0) return true;
  StackMark mark = work_stack_mark();
  StringValue first = read_file_part(path, 0, 1);
  bool gone = string_value_code(first) != 0;
  work_stack_release(mark);
  return gone;
}

StringValue parameter_or_empty(std::uint16_t number) {
  StringValue value = current_parameter(number, 0);
  return string_value_code(value) ? sv("") : value;
}

bool has_first(std::uint16_t file) { return file && data_file_move(file, move_code::first) == data_status::found; }
bool has_last(std::uint16_t file) { return file && data_file_move(file, move_code::last) == data_status::found; }

// Returns to the previous file set, empties the file (its records deleted, on disk or on the
// database server, its numbering started again), and selects the till's set again.
ResultCode empty_file(std::uint16_t file) {
  ResultCode code = select_file_set(sv("RESTORE"));
  if (code >= 128) return code;
  code = data_file_empty(file);
  StackMark mark = work_stack_mark();
  ResultCode reopened = select_file_set(parameter_or_empty(param::open));
  work_stack_release(mark);
  if (code) return code;
  return reopened >= 128 ? reopened : 0;
}

ResultCode reset_articles(std::uint16_t articles) {
  StackMark mark = work_stack_mark();
  StringValue statements = parameter_or_empty(kParamWrExp);
  ResultCode code = 0;
  if (statements.length)
    for (ResultCode s = data_file_move(articles, move_code::first); s == data_status::found && !code;
         s = data_file_move(articles, move_code::next)) {
      code = expression_execute(statements);
      if (!code) {
        ResultCode stored = data_file_update(articles);
        if (stored >= 128) code = stored;
      }
    }
  work_stack_release(mark);
  return code;
}

// The changes of a closing: the cash record, the ticket file emptied, the article counters reset.
struct ClosingChanges {
  std::uint16_t cash, tickets, articles;
  bool period;
  bool ran;
  std::string last;  // the number of the last ticket the summary counted
};

std::string last_ticket(std::uint16_t tickets) {
  StackMark mark = work_stack_mark();
  StringValue key = text_trim(read_field(tickets, 1, record_half::working), trim::both);
  std::string text = string_value_code(key) ? std::string() : std::string(sv_view(key));
  work_stack_release(mark);
  return text;
}

// The closing fence could not be had (another till's closing, or its tickets moved on while the
// fence was lost with the connection): 175, with message 1025 as its detail.
ResultCode fence_refused() {
  record_error(2, 0, 0, 0);
  error_detail_clear();
  StackMark mark = work_stack_mark();
  report_error(kFenceHeld, message_text(sv("1025")), 0);
  work_stack_release(mark);
  return record_error(1, origin::data_file, kFenceHeld, kFenceHeld);
}

// The fence is held since the summary, or, when a lost connection let go of it, held again with
// no ticket stored since the summary; else 175.
ResultCode fence_still_held(const ClosingChanges& c) {
  if (data_fence_held()) return 0;
  ResultCode code = data_fence_exclusive();
  if (code == kFenceHeld) return fence_refused();
  if (code) return code;
  const ResultCode status = data_file_move(c.tickets, move_code::last);
  if (status >= 128) return status;
  return status == data_status::found && last_ticket(c.tickets) == c.last ? 0 : fence_refused();
}

// On the database server the changes are one unit: a lost connection runs them again whole (from
// the till's file set, opened again when the try before lost it on the way), "Cancelar" or a
// killed till leaves none of them, and a closing is never half recorded. On the files they run in
// order as before.
ResultCode record_closing(void* context) {
  ClosingChanges* c = static_cast<ClosingChanges*>(context);
  if (c->ran && !data_file_is_open(c->tickets)) {
    StackMark mark = work_stack_mark();
    ResultCode reopened = select_file_set(parameter_or_empty(param::open));
    work_stack_release(mark);
    if (reopened >= 128) return reopened;
  }
  c->ran = true;
  ResultCode code = fence_still_held(*c);
  if (!code) code = c->cash ? clear_record(c->cash, 0) : rc::no_data;
  if (!code) code = expression_execute(parameter_or_empty(kParamClosingRecord));
  if (!code) code = expression_execute(sv(c->period ? "TIPO{caja}=\"P\"" : "TIPO{caja}=\"C\""));
  if (!code) {
    ResultCode stored = data_file_insert(c->cash);
    code = stored >= 128 ? stored : 0;
  }
  if (!code) code = empty_file(c->tickets);
  if (!code) code = reset_articles(c->articles);
  return code;
}

ResultCode history_print() {
  std::uint16_t cash = file_number_by_name(sv(kCashFile));
  if (!has_first(cash)) {
    show_code_message(rc::no_data);
    return 0;
  }
  StackMark mark = work_stack_mark();
  std::uint16_t previous = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(cash));
  StringValue device = till_document_part(parameter_or_empty(kParamDocname), 1);
  // The history starts at the first closing: the file is there already (a range key of 0xFF finds
  // no record to start from).
  ResultCode code = till_print_document(device, sv(kHistoryTemplate), sv(",1"), sv(""), sv(kRangeAll));
  if (code <= 122 && ask_yes_no(message_text(sv("0039"))) == 1) code = empty_file(cash);
  state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(previous));
  if (code >= 122) show_code_message(code);
  work_stack_release(mark);
  return code;
}

ResultCode register_print() {
  StackMark mark = work_stack_mark();
  ResultCode code = 0;
  if (ask_yes_no(message_text(sv("1011"))) == 1) {
    std::uint16_t previous = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
    state_word_set(sysvar::cur_fil, 0);
    StringValue device = till_document_part(parameter_or_empty(kParamDocname), 1);
    code = till_print_document(sv(kRegisterDevice), sv(kRegisterFooter), sv(""), sv(""), sv(""));
    if (code <= 122) code = till_print_text_file(device, sv(kRegisterLog));
    state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(previous));
    if (code <= 122 && ask_yes_no(message_text(sv("0039"))) == 1) {
      code = remove_file(sv(kRegisterLog)) ? 0 : rc::file_io;
    }
  }
  work_stack_release(mark);
  return code;
}
}  // namespace

namespace {
ResultCode print_summary(std::uint16_t articles, std::uint16_t tickets) {
  StackMark mark = work_stack_mark();
  state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(articles));
  StringValue spec = parameter_or_empty(kParamDocname);
  ResultCode code = till_print_document(till_document_part(spec, 1), till_document_part(spec, 2),
                                        parameter_or_empty(kParamDocsets), parameter_or_empty(kParamCond),
                                        sv(kRangeAll));
  state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(tickets));
  work_stack_release(mark);
  return code <= 122 ? 0 : code;
}
}  // namespace

ResultCode print_closing_summary() {
  std::uint16_t articles = file_number_by_name(sv(kArticleFile));
  std::uint16_t tickets = ticket_file();
  if (!has_first(articles) || !has_last(tickets)) return rc::no_data;
  ResultCode code = expression_execute(sv("PER=0"));
  return code ? code : print_summary(articles, tickets);
}

ResultCode run_closing(bool period) {
  std::uint16_t articles = file_number_by_name(sv(kArticleFile));
  std::uint16_t tickets = ticket_file();
  if (!articles || !tickets) return rc::no_data;
  StackMark mark = work_stack_mark();
  state_word_flag(sysvar::user03, till_flag::period_closing, period);
  ResultCode code = expression_execute(sv(period ? "PER=1" : "PER=0"));
  // From here until the closing's changes are committed (or given up) no other till stores a
  // ticket.
  if (!code) code = data_fence_exclusive();
  if (code == kFenceHeld) code = fence_refused();
  if (!code && !(has_first(articles) && has_last(tickets))) code = rc::no_data;
  std::string last = code ? std::string() : last_ticket(tickets);
  if (!code) code = print_summary(articles, tickets);
  if (!code) {
    if (ask_yes_no(message_text(sv("0039"))) == 1) {
      ClosingChanges changes{file_number_by_name(sv(kCashFile)), tickets, articles, period, false, last};
      code = data_unit_run(StringValue{"", 0}, record_closing, &changes);
      data_fence_release();
      expression_execute(sv("PER=0"));
      if (!code) code = period ? register_print() : history_print();
    } else {
      data_fence_release();
      expression_execute(sv("PER=0"));
    }
  } else {
    data_fence_release();
    expression_execute(sv("PER=0"));
  }
  state_word_flag(sysvar::user03, till_flag::period_closing, false);
  work_stack_release(mark);
  return code;
}

ResultCode cash_closing() {
  std::uint16_t articles = file_number_by_name(sv(kArticleFile));
  std::uint16_t previous = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  ResultCode code = has_first(articles) && has_last(ticket_file()) ? run_closing(false) : rc::no_data;
  state_word_set(sysvar::cur_fil, static_cast<std::int16_t>(previous));
  if (code >= 122) show_code_message(code);
  return code;
}

ResultCode period_closing() {
  ResultCode code = run_closing(true);
  if (code) show_code_message(code);
  return code;
}
