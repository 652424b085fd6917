// The ticket. Owns: the ticket lines grid (pool blocks, freed by close_ticket_grid on every path
// out of the window), the number of update-relation entries that were loaded before the ticket
// file's own (the selector is computed from it), and the list control's id. The grid's columns are
// the till form's screen fields from field 2 on (the program block's screen file) followed by its
// LNASSIGN$ items; a sale recomputes those fields from the block's ASSIGN$ expressions and stores
// them as a line. The grid's current line and count are mirrored in _LNUM and _LLST. A failing
// store leaves the grid as it was.
#include "pos/till_ticket.h"

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "pos/pos_constants.h"
#include "pos/till_layout.h"
#include "pos/till_prompt.h"
#include "pos/till_window.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/core/last_error.h"
#include "runtime/data/data_fence.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/document_lines.h"
#include "runtime/data/grid_screen.h"
#include "runtime/data/grid_view.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/data/update_relations.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/screen_font.h"

namespace {
LineGrid g_grid{};
bool g_grid_open = false;
std::uint16_t g_relations_mark = 0;
std::uint16_t g_amount_column = 0;
std::uint16_t g_ticket_file = 0;

// The grid column linked to a field of the ticket file (0 when none is).
std::uint16_t column_of(const char* field) {
  std::uint16_t number = g_ticket_file ? field_number_by_name(g_ticket_file, sv(field)) : 0xFFFF;
  for (std::uint16_t c = 1; number != 0xFFFF && c <= g_grid.column_count; ++c)
    if (g_grid.links[c - 1] == number) return c;
  return 0;
}

// After a line move or deletion: the current line in the screen fields, or all of them cleared.
ResultCode show_current_line() {
  if (g_grid.current_line >= 1 && g_grid.current_line <= g_grid.line_count) return grid_line_to_screen(&g_grid);
  return refresh_all_fields(field_op::clear, 1, -1);
}

StringValue cell(std::uint16_t line, std::uint16_t column) {
  if (!column) return sv("");
  return grid_cell(&g_grid, static_cast<std::int16_t>(line), column);
}
}  // namespace

LineGrid* ticket_grid() { return g_grid_open ? &g_grid : nullptr; }
std::uint16_t ticket_file() { return g_ticket_file; }

ResultCode open_ticket(WindowHandle window) {
  StackMark mark = work_stack_mark();
  g_ticket_file = data_file_resolve(0);
  // The tickets change only while no closing is under way on another till (on the server).
  data_fence_cover(g_ticket_file);
  StringValue extras = current_parameter(param::lnassign, 0);
  if (string_value_code(extras)) extras = sv("");
  std::int16_t capacity = parameter_int(param::maxlin, 0);
  std::uint16_t width = 0;
  g_relations_mark = env_count(kUpdateRelationGroup);
  std::uint16_t fields = screen_field_count();
  ResultCode code = grid_build(&g_grid, fields >= 2 ? 2 : 0, fields, sv(""), extras,
                               capacity > 0 ? static_cast<std::uint16_t>(capacity) : 100, 0, &width);
  if (code) return work_stack_release(mark), code;
  g_grid_open = true;
  g_amount_column = column_of(kTicketAmountField);
  StringValue relations = current_parameter(param::relopt, 0);
  if (string_value_code(relations)) relations = sv("");
  if (g_ticket_file && sv_view(text_trim(relations, trim::both)) != "NONE") {
    g_relations_mark = env_count(kUpdateRelationGroup);
    code = load_update_relations(g_ticket_file, relations);
  }
  if (!code && window) {
    GfxRect client = ui_get_client_rect(window);
    TillLayout l = till_layout(client.right - client.left, client.bottom - client.top);
    WindowHandle list = ui_create_window(ws_ex::client_edge, "LISTBOX", "",
                                         ws::child | ws::visible | ws::vscroll, 4, client.bottom - l.ticket_height + 4,
                                         l.panel_left - 12, l.ticket_height - 8, window, kTicketListId, nullptr);
    if (list) apply_control_font(list, 2);
  }
  work_stack_release(mark);
  return code;
}

void close_ticket_grid() {
  if (g_grid_open) grid_free(&g_grid);
  g_grid_open = false;
  g_ticket_file = 0;
}

StringValue ticket_update_selector() { return update_selector(sv(""), g_relations_mark); }

std::int64_t ticket_total() {
  std::int64_t total = 0;
  for (std::uint16_t line = 1; g_grid_open && line <= g_grid.line_count; ++line) {
    StackMark mark = work_stack_mark();
    total += number_parse(text_trim(cell(line, g_amount_column), trim::both));
    work_stack_release(mark);
  }
  StackMark mark = work_stack_mark();
  StringValue text = number_format(total, number_precision());
  if (!string_value_code(text)) expression_execute(sv("TOTAL#=" + std::string(sv_view(text))));
  work_stack_release(mark);
  return total;
}

void refresh_ticket_view() {
  WindowHandle window = till_window();
  if (!window || !g_grid_open) return;
  StackMark mark = work_stack_mark();
  WindowHandle list = ui_get_item(window, kTicketListId);
  if (list) {
    ui_send_message(list, lb::reset_content, 0, 0);
    // The columns the ticket file keeps (the display fields' columns are on screen already), each as
    // wide as its widest shown cell, so that a narrow list still shows the amounts, lined up.
    std::vector<std::uint16_t> widths(g_grid.column_count);
    if (!widths.empty()) grid_view_widths(&g_grid, grid_view::linked_only, widths.data());
    for (std::uint16_t line = 1; line <= g_grid.line_count; ++line) {
      StackMark row_mark = work_stack_mark();
      StringValue shown = grid_view_row(&g_grid, line, widths.data());
      std::string row = shown.pointer ? std::string(sv_view(shown)) : std::string();
      work_stack_release(row_mark);
      ui_send_message(list, lb::add_string, 0, reinterpret_cast<LParam>(row.c_str()));
    }
    std::uint16_t current = g_grid.current_line;
    ui_send_message(list, lb::set_cur_sel, current >= 1 && current <= g_grid.line_count ? current - 1 : -1, 0);
  }
  // Display field 1 shows what the block computes for it (TOTAL#), empty while there are no lines.
  ticket_total();
  refresh_fields(g_grid.line_count ? field_op::computed | field_op::force : field_op::clear | field_op::force, sv("1"));
  work_stack_release(mark);
}

StringValue amount_text(StringValue typed) {
  StackMark mark = work_stack_mark();
  StringValue text = text_trim(typed, trim::both);
  std::string s(sv_view(text));
  work_stack_release(mark);
  if (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.erase(0, 1);
  if (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.pop_back();
  bool digit = false, point = false, good = !s.empty();
  for (std::size_t i = 0; i < s.size() && good; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else if (!(c == '-' && i == 0)) good = false;
  }
  if (!good || !digit || s.size() > 18) return string_value_error(rc::bad_data);
  return number_format(number_parse(sv(s)), number_precision());
}

ResultCode sell_article_code(StringValue code) {
  if (!g_grid_open) return 0;
  StackMark mark = work_stack_mark();
  std::uint16_t articles = file_number_by_name(sv(kArticleFile));
  if (!articles) return work_stack_release(mark), 0;
  if (work_stack_push(code)) return work_stack_release(mark), rc::out_of_memory;
  code = work_stack_top();
  ResultCode found = data_file_find(articles, 1, code, 0);
  if (found != data_status::found ||
      sv_view(text_trim(read_field(articles, 1, record_half::working), trim::right)) != sv_view(code)) {
    work_stack_release(mark);
    return found >= 128 ? found : 0;
  }
  // A new line starts from a blank ticket record.
  ResultCode result = clear_record(g_ticket_file, 0);
  if (!result) result = run_amount_prompts();
  // The line's fields take their values from the block's ASSIGN$ (the quantity from what was keyed
  // into display field 2), are shown and written into the ticket record.
  if (!result) result = refresh_all_fields(field_op::recompute, 2, -1);
  if (!result) result = grid_set_current_line(&g_grid, static_cast<std::uint16_t>(g_grid.line_count + 1));
  if (!result) result = screen_to_grid_line(&g_grid);
  if (result >= 128) grid_set_current_line(&g_grid, g_grid.line_count);
  refresh_ticket_view();
  work_stack_release(mark);
  return result < 128 ? 0 : result;
}

ResultCode move_ticket_line(std::int16_t step) {
  if (!g_grid_open) return 0;
  std::uint16_t line = g_grid.current_line > g_grid.line_count ? g_grid.line_count : g_grid.current_line;
  if (step < 0 && line >= 2) --line;
  else if (step > 0 && line < g_grid.line_count) ++line;
  ResultCode code = grid_set_current_line(&g_grid, line);
  if (!code) code = show_current_line();
  refresh_ticket_view();
  return code >= 128 ? code : 0;
}

ResultCode delete_ticket_line() {
  if (!g_grid_open) return 0;
  std::uint16_t line = g_grid.current_line > g_grid.line_count ? g_grid.line_count : g_grid.current_line;
  if (line == 0) return 0;
  StackMark mark = work_stack_mark();
  grid_set_current_line(&g_grid, line);
  state_word_set(sysvar::lnum, static_cast<std::int16_t>(line));
  StringValue option = current_parameter(param::lndel, 0);
  std::uint16_t before = g_grid.line_count;
  // The condition (item 1) decides; the line goes and the statement (the rest) runs.
  ResultCode code = string_value_code(option) ? 0 : grid_conditional_lines(-1, &g_grid, option);
  if (!code && g_grid.line_count < before && g_grid.current_line > g_grid.line_count)
    grid_set_current_line(&g_grid, g_grid.line_count);
  if (code < 128) code = show_current_line();
  refresh_ticket_view();
  work_stack_release(mark);
  return code >= 128 ? code : 0;
}

void clear_ticket() {
  if (g_grid_open) grid_reset(&g_grid);
  state_word_set(sysvar::lnum, 0);
  state_word_set(sysvar::llst, 0);
  StackMark mark = work_stack_mark();
  if (till_window()) refresh_all_fields(field_op::clear | field_op::write_record, 1, -1);
  work_stack_release(mark);
  refresh_ticket_view();
}

namespace {
// The cancel of the last ticket as one unit: on the server it holds the closing fence shared, and
// deletes the ticket only while it is still the last one of the period it was asked about (a
// closing, or another till's ticket, may have come in between the question and the answer).
struct CancelLast {
  std::uint16_t file;
  std::string number;
  std::int64_t period;
  bool moved;  // the ticket file has moved on since the question: nothing deleted
};

ResultCode cancel_unit(void* context) {
  CancelLast* c = static_cast<CancelLast*>(context);
  c->moved = false;
  ResultCode code = data_fence_shared();
  std::int64_t period = 0;
  if (!code) code = data_number_period(c->file, &period);
  if (code) return code;
  ResultCode status = data_file_move(c->file, move_code::last);
  if (status >= 128) return status;
  StackMark mark = work_stack_mark();
  StringValue number = text_trim(read_field(c->file, 1, record_half::working), trim::both);
  c->moved = period != c->period || status != data_status::found || string_value_code(number) ||
             std::string(sv_view(number)) != c->number;
  StringValue prefix = c->moved ? sv("") : document_line_key(c->file, -1);
  code = c->moved ? kFenceHeld : string_value_code(prefix);
  if (!code) code = delete_document_lines(c->file, prefix, ticket_update_selector(), sv(""));
  work_stack_release(mark);
  return code;
}
}  // namespace

ResultCode cancel_last_ticket() {
  std::uint16_t file = g_ticket_file;
  if (!file) return 0;
  StackMark mark = work_stack_mark();
  std::int64_t period = 0;
  ResultCode status = data_number_period(file, &period);
  if (!status) status = data_file_move(file, move_code::last);
  if (status >= 128) return work_stack_release(mark), status;
  if (status != data_status::found) {
    show_code_message(rc::no_data);
    return work_stack_release(mark), 0;
  }
  StringValue number = text_trim(read_field(file, 1, record_half::working), trim::both);
  std::string question(sv_view(message_text(sv("1012"))));
  std::string::size_type at = question.find("%s");
  if (at != std::string::npos) question.replace(at, 2, std::string(sv_view(number)));
  ResultCode code = 0;
  if (ask_yes_no(sv(question)) == 1) {
    CancelLast cancel{file, std::string(sv_view(number)), period, false};
    code = data_unit_run(StringValue{"", 0}, cancel_unit, &cancel);
    if (code == kFenceHeld) {
      // A closing under way on another till, or the ticket is no longer the last one: nothing
      // was cancelled, and the user is told so.
      record_error(2, 0, 0, 0);
      error_detail_clear();
      StackMark box = work_stack_mark();
      StringValue text = message_text(sv("1026"));
      if (!string_value_code(text)) message_box(text, sv(""), box_kind::exclamation);
      work_stack_release(box);
      code = 0;
    }
    if (code >= 128) show_code_message(code);
  }
  work_stack_release(mark);
  return code >= 128 ? code : 0;
}

ResultCode clear_ticket_or_cancel_last() {
  ResultCode code = 0;
  if (g_grid_open && g_grid.line_count) clear_ticket();
  else code = cancel_last_ticket();
  if (state_word_test(sysvar::user03, till_flag::ticket_numbered)) {
    state_word_flag(sysvar::user03, till_flag::ticket_numbered, false);
    if (WindowHandle window = till_window()) {
      register_total_colour(window);
      ui_invalidate(window, nullptr, true);
    }
  }
  return code;
}
