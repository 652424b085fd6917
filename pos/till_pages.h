#pragma once
// The article pages of the till: page headers (a two-character code) and their articles in
// the article file, the page list (environment group 10, entry 0) and the article code of each
// button of the shown page (group 5, entry i).
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Reads the article file in key order: appends each header's code to the page list and gives every
// later article its page's VAT rate when that rate is above zero and differs (rewriting the record).
ResultCode rebuild_article_pages(std::uint16_t file);
// The caption list of page n ("/#n" of the header, then each article's quoted caption and own switch);
// n 0 rebuilds the pages first and shows page 1. A work-stack text; {null, 163} without "REFERENCIA".
StringValue article_button_list(std::uint16_t page);
// Destroys the article buttons and creates those of page n (0: rebuild and show page 1).
ResultCode show_article_page(WindowHandle window, std::uint16_t page);
// Wraps n into 1..page count (nothing without pages), sets _USER02 and shows that page.
ResultCode go_to_article_page(WindowHandle window, std::int32_t page);
// Number of pages in the page list.
std::uint16_t article_page_count();
