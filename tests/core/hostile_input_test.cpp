// Hostile input for the core text scanners that read outside data (option texts, lists, numbers,
// quoted tokens): random and mutated texts, up to 65,535 bytes and with zero bytes, must give a
// value or an error value, spans inside the text, the work stack at its mark and no pool block
// behind. Fixed seeds keep every run the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/core/delimited_list.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "tests/core/core_fixture.h"

namespace {

const std::vector<std::string> kSeeds = {"/NAME:value /OTHER=value&THIRD:x", "A=1", "B$=\"q\"", "'quoted text'",
                                         "\"dq\"\"in\"", "a,b,,c", "1-5,7,9-", "-12.5", "99999999999999999999",
                                         "1,234.5", "0x1F", "(a(b)c)", "[x]", "{y}", "  pad  ", "YES", "SI",
                                         std::string("Z=0\0Y=1\0", 8)};

std::string random_text(std::mt19937& rng, std::size_t max_length) {
  static const char kBytes[] = "0123456789,;:=/&'\"()[]{}-+. \tAZaz";
  std::string text(rng() % (max_length + 1), ' ');
  for (char& c : text) c = (rng() % 4) ? kBytes[rng() % (sizeof kBytes - 1)] : static_cast<char>(rng());
  return text;
}

std::string make_case(std::mt19937& rng) {
  std::string text = kSeeds[rng() % kSeeds.size()];
  const int pieces = static_cast<int>(rng() % 4);
  for (int p = 0; p < pieces; ++p) {
    const std::size_t at = rng() % (text.size() + 1);
    text.insert(at, rng() % 2 ? kSeeds[rng() % kSeeds.size()] : random_text(rng, 8));
  }
  if (rng() % 60 == 0) text = std::string(65535 - text.size() % 100, "a,'\"("[rng() % 5]) + text;
  if (text.size() > 65535) text.resize(65535);
  return text;
}

bool inside(TextSpan span, StringValue text) { return span.offset + span.length <= text.length; }

class HostileCore : public CoreTest {
 protected:
  HostileCore() { check_stack_ = true; }
};

// Runs every scanner over text (with a short other text as name, pattern or set).
void scan_all(const std::string& a, const std::string& b, std::mt19937& rng) {
  {
    const StringValue text{a.data(), static_cast<std::uint16_t>(a.size())};
    const StringValue other{b.data(), static_cast<std::uint16_t>(b.size())};
    const char separator = ",;:&\0"[rng() % 5];
    const StackMark mark = work_stack_mark();
    // Numbers.
    number_parse(text);
    text_to_int64(text);
    text_to_int(text);
    if (number_push_text(text) == 0) number_from_top();
    number_push_truth_text(text);
    is_truth_word(text);
    // Options.
    TextSpan span{};
    for (bool zero : {false, true}) {
      if (option_locate(text, other, zero, &span) == 0) {
        ASSERT_TRUE(inside(span, text));
      }
    }
    for (std::uint16_t mode : {0, 1, 3, 4, 5, 7}) option_value(text, other, mode);
    option_token(text, other);
    option_push(text, other);
    // Tokens and brackets.
    text_trim(text, 3);
    text_unquote(text);
    text_quote(text, '\'');
    token_normalise(text);
    for (char opener : {'(', '[', '{', '\'', '"'}) {
      text_bracket_content(text, opener, rng() % 2);
      text_is_enclosed(text, opener);
    }
    text_find_text(text, other, rng() % 2);
    text_count_text(text, other, rng() % 2);
    text_find_text_from(text, other, static_cast<std::uint16_t>(rng()), rng() % 2);
    text_find_char_from(text, separator, static_cast<std::uint16_t>(rng()), rng() % 2);
    text_find_last_any(text, other, rng() % 2);
    // Lists.
    const std::uint16_t count = list_count(text, separator);
    const std::uint16_t n = static_cast<std::uint16_t>(rng() % 3 == 0 ? rng() : rng() % (count + 2));
    ASSERT_TRUE(inside(list_item_span(text, separator, n), text) || list_item_span(text, separator, n).offset == 0xFFFF);
    list_item(text, separator, n);
    list_item_int(text, separator, n);
    list_rest(text, separator);
    list_find(text, separator, other);
    list_widest_item(text, separator, rng() % 2);
    std::uint32_t cursor = 0;
    StringValue item{};
    for (int steps = 0; list_item_next(text, separator, &cursor, &item); ++steps) ASSERT_LT(steps, 70000);
    range_list_find(text, static_cast<std::int64_t>(rng() % 20) - 2);
    list_union(text, separator, other, ',');
    list_difference(text, separator, other, ',');
    list_to_bytes(text);
    // Replacements.
    text_replace_all(text, other, sv("xyz"), rng() % 2);
    text_replace_all(other, sv(""), text, false);
    text_collapse(text, ' ', rng() % 2);
    text_translate(text, other, sv("ab"));
    text_replace_groups(text, other, sv("1,2"));
    text_overwrite(text, static_cast<std::int16_t>(rng()), other);
    text_change_case(text, static_cast<std::uint16_t>(rng() % 4));
    work_stack_release(mark);
    record_error(2, 0, 0, 0);
  }
}

TEST_F(HostileCore, ScannersStayInsideTheirTexts) {
  std::mt19937 rng(64);
  for (int i = 0; i < 4000; ++i) {
    const std::string a = make_case(rng), b = make_case(rng).substr(0, 1 + rng() % 8);
    SCOPED_TRACE(i);
    scan_all(a, b, rng);
    if (HasFatalFailure()) return;
  }
}

// Texts of the greatest length that open a quote or a bracket and never close it: a scan that
// skips to the end must stop there.
TEST_F(HostileCore, UnclosedQuotesAndBracketsAtTheLengthLimit) {
  std::mt19937 rng(65);
  for (const char opener : {'\'', '"', '(', '[', '{'}) {
    for (const std::string& a : {std::string(1, opener) + std::string(65534, 'a'), std::string(65534, 'a') + opener,
                                 std::string(65535, opener), "/A:" + std::string(1, opener) + std::string(65531, 'b')}) {
      SCOPED_TRACE(std::string(1, opener) + std::to_string(a.size()));
      scan_all(a, "A", rng);
      scan_all(a, std::string(1, opener), rng);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
