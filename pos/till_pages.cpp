/*
 * Builds the pages of article buttons from the article file. A record with a two-character code is
 * a page header, and the records after it whose codes begin with those characters are its
 * articles, so the code relies on reading the file in code order. Rebuilding stores the list of
 * page codes and hands each header's VAT down to its articles; showing a page turns its articles
 * into a button list and stores their codes by button position for the keys to sell. The current
 * page number is kept in user02.
 */
#include "pos/till_pages.h"

#include <string>

#include "platform/ui/ui.h"
#include "pos/pos_constants.h"
#include "pos/till_layout.h"
#include "pos/till_window.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/text_grid.h"

namespace {
constexpr std::uint16_t kPictureCaptions = 0x20;

std::uint16_t article_file() { return file_number_by_name(sv(kArticleFile)); }

// The article code of the current record, trailing blanks removed (a work-stack text).
StringValue current_code(std::uint16_t file) { return text_trim(read_field(file, 1, record_half::working), trim::right); }

// Puts the field name kArticleVat in place of the first "%s"; with a name F, "%s=PVAT" becomes
// "F=PVAT".
std::string vat_statement(const char* format) {
  std::string text = format;
  std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, kArticleVat);
  return text;
}
}  // namespace

// PVAT carries the VAT of the last header met: header "01" sets it, and article "0105" is
// rewritten if its own differs. It starts at 0, so articles ahead of the first header, or under
// one with VAT 0, stay as they are.
ResultCode rebuild_article_pages(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  std::string pages;
  const std::string take_vat = vat_statement("PVAT=%s");
  const std::string differs = vat_statement("PVAT>0&&PVAT<>%s");
  const std::string give_vat = vat_statement("%s=PVAT");
  ResultCode code = expression_execute(sv("PVAT=0"));
  for (ResultCode status = code ? code : data_file_move(file, move_code::first); !code && status == 0;
       status = data_file_move(file, move_code::next)) {
    StackMark record_mark = work_stack_mark();
    StringValue article = current_code(file);
    if (article.length == 2) {
      if (!pages.empty()) pages += ',';
      pages.append(article.pointer, article.length);
      code = expression_execute(sv(take_vat));
    } else {
      ResultCode condition = expression_condition(sv(differs));
      // 1 means the condition holds and 128 or more that it failed to evaluate; other results
      // leave the record alone.
      if (condition >= 128) code = condition;
      else if (condition == 1) {
        code = expression_execute(sv(give_vat));
        if (!code) {
          ResultCode stored = data_file_update(file);
          if (stored >= 128) code = stored;
        }
      }
    }
    work_stack_release(record_mark);
  }
  // Written after a walk without errors; otherwise the former page list stays.
  if (!code) code = env_write(kPageListGroup, 0, sv(pages));
  work_stack_release(mark);
  return code;
}

std::uint16_t article_page_count() {
  StringValue pages = env_read(kPageListGroup, 0);
  return pages.length ? list_count(pages, ',') : 0;
}

// Page 0 asks for a rebuild and then gives page 1. A header "Hot/#3" with the articles "Tea" and
// "Milk/#5" gives /#3,"Tea","Milk"/#5. A page past the list gives an empty text, not an error.
StringValue article_button_list(std::uint16_t page) {
  StackMark mark = work_stack_mark();
  std::uint16_t file = article_file();
  std::uint16_t caption_field = file ? field_number_by_name(file, sv(kCaptionField)) : 0xFFFF;
  if (!file || caption_field == 0xFFFF || caption_field == 0) return string_value_error(rc::data_error);
  if (page == 0) {
    ResultCode code = rebuild_article_pages(file);
    if (code) return work_stack_release(mark), string_value_error(code);
    page = 1;
    state_word_set(sysvar::user02, 1);
  }
  std::string list;
  std::uint16_t buttons = 0;
  // The page code is copied out of the store: the button codes written below move the page list.
  std::string page_text(page <= article_page_count() ? sv_view(list_item(env_read(kPageListGroup, 0), ',', page)) : "");
  StringValue page_code = sv(page_text);
  // The code is compared again after the find, so the buttons are not built from some other
  // record.
  if (page_code.length == 2 && data_file_find(file, 1, page_code, 0) == 0 &&
      sv_view(current_code(file)) == sv_view(page_code)) {
    std::string header(sv_view(text_trim(read_field(file, caption_field, record_half::working), trim::right)));
    std::string::size_type at = header.find("/#");
    if (at != std::string::npos) list = header.substr(at);
    while (data_file_move(file, move_code::next) == 0) {
      StackMark record_mark = work_stack_mark();
      StringValue article = current_code(file);
      // For page "01", "0101" and "0102" belong to it and "02" ends the loop.
      if (article.length < 2 || article.pointer[0] != page_code.pointer[0] || article.pointer[1] != page_code.pointer[1]) {
        work_stack_release(record_mark);
        break;
      }
      std::string caption(sv_view(text_trim(read_field(file, caption_field, record_half::working), trim::both)));
      std::string own_switch;
      std::string::size_type switch_at = caption.find("/#");
      if (switch_at != std::string::npos) {
        own_switch = caption.substr(switch_at);
        caption.erase(switch_at);
      }
      // A double quote would end the quoted caption early in the list.
      for (char& c : caption)
        if (c == '"') c = '\'';
      if (!list.empty()) list += ',';
      list += '"' + caption + '"' + own_switch;
      // The slot number matches the button's place in the list, which is what sell_article looks
      // up.
      ResultCode stored = env_write(kButtonCodeGroup, buttons++, article);
      work_stack_release(record_mark);
      if (stored) return work_stack_release(mark), string_value_error(stored);
    }
  }
  if (work_stack_push(sv(list))) return work_stack_release(mark), string_value_error(rc::out_of_memory);
  return work_stack_return(mark, work_stack_top());
}

ResultCode show_article_page(WindowHandle window, std::uint16_t page) {
  // Stops at the first missing id, so the article buttons must keep consecutive ids or old ones
  // would stay on the window.
  for (std::uint16_t id = kFirstArticleButton; WindowHandle button = ui_get_item(window, id); ++id)
    ui_destroy_window(button);
  StackMark mark = work_stack_mark();
  StringValue list = article_button_list(page);
  ResultCode code = string_value_code(list);
  if (!code && list.length) {
    GfxRect client = ui_get_client_rect(window);
    TillLayout layout = till_layout(client.right - client.left, client.bottom - client.top);
    // The buttons fill the area left of the panel: its width is the panel's width as a right margin.
    TextGrid active = get_text_grid();
    // The grid margins and the caption flag are shared settings: both are put back below even if
    // building the pad fails, so that later windows are not laid out with them.
    set_grid_margins(static_cast<std::int16_t>(layout.panel_width), 0, static_cast<std::int16_t>(layout.ticket_height), -1);
    state_word_flag(sysvar::sys_compat, kPictureCaptions, true);
    std::uint16_t side = static_cast<std::uint16_t>(layout.article_button_side);
    code = build_button_pad(window, kPadAutomatic, side, side, list, kFirstArticleButton,
                            pad_flag::spread_rows | pad_flag::no_left_margin);
    state_word_flag(sysvar::sys_compat, kPictureCaptions, false);
    capture_scanner_input_of_children(window);
    set_grid_margins(active.left_margin, active.top_margin, active.bottom_margin, -1);
  }
  work_stack_release(mark);
  return code;
}

// Wraps at both ends: with 5 pages, 6 shows page 1 and 0 shows page 5. Page 0 is thus not passed
// on, where it would start a rebuild.
ResultCode go_to_article_page(WindowHandle window, std::int32_t page) {
  std::int32_t count = article_page_count();
  if (count == 0) return 0;
  if (page > count) page = 1;
  if (page <= 0) page = count;
  state_word_set(sysvar::user02, static_cast<std::int16_t>(page));
  return show_article_page(window, static_cast<std::uint16_t>(page));
}
