// Delimited lists, tokens, scanning and options.
#include <string>

#include "runtime/core/delimited_list.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "tests/core/core_fixture.h"

namespace {

class ListTest : public CoreTest {
 protected:
  // Every operation either pushes nothing or leaves exactly what its contract says; the
  // tests release what they keep, so the stack is back at the base entry.
  ListTest() { check_stack_ = true; }
};

// --- items ---

struct CountCase {
  const char* list;
  char separator;
  std::uint16_t count;
};

TEST_F(ListTest, CountTable) {
  // A non-empty list has one item more than it has separators outside quotes, so "a," counts 2,
  // while the empty list counts 0. A quote that never closes hides all that follows it.
  const CountCase cases[] = {
      {"", ',', 0},       {"a", ',', 1},        {"a,", ',', 2},       {",a", ',', 2},
      {"'x,y',z", ',', 2}, {"a,,b", ',', 3},     {",", ',', 2},        {",,", ',', 3},
      {"\"a,b\",'c,d'", ',', 2}, {"'open,no close", ',', 1}, {"a;b;c", ';', 3}, {"a,b;c", ';', 2},
      {"YES,SI,Y,S,ON", ',', 5},
  };
  for (const CountCase& c : cases) EXPECT_EQ(list_count(sv(c.list), c.separator), c.count) << c.list;
  EXPECT_EQ(list_count(string_value_error(163), ','), 0);
}

TEST_F(ListTest, ZeroSeparatedListsScanPlainly) {
  const char bytes[] = "A='x\0B=y\0C";
  // The length is given by hand because the text holds zero bytes; sizeof less 1 drops just the
  // literal's own terminator and leaves 10 bytes.
  StringValue list{bytes, sizeof bytes - 1};
  EXPECT_EQ(list_count(list, 0), 3);
  EXPECT_EQ(str(list_item(list, 0, 1)), "A='x");  // a quote does not hide the separator
  EXPECT_EQ(str(list_item(list, 0, 2)), "B=y");
  EXPECT_EQ(str(list_item(list, 0, 3)), "C");
}

struct ItemCase {
  const char* list;
  std::uint16_t n;
  const char* item;
  // For an item that does not exist, the offset tells where the empty result must point: item 5 of
  // "a,b" at the end, 3, and item 0 at the start, 0.
  std::uint16_t offset;
};

TEST_F(ListTest, ItemTable) {
  // Items count from 1 and keep their quotes. In "a,'b,c',d" the second item covers bytes 2 to 6
  // and the separator is byte 7, so the third starts at 8. Brackets hide nothing.
  const ItemCase cases[] = {
      {"a,'b,c',d", 1, "a", 0},   {"a,'b,c',d", 2, "'b,c'", 2}, {"a,'b,c',d", 3, "d", 8},
      {"a,b", 5, "", 3},          {"a,b", 0, "", 0},            {"a,,b", 2, "", 2},
      {"a,", 2, "", 2},           {"", 1, "", 0},               {",a", 1, "", 0},
      {"abc", 1, "abc", 0},       {"(x,y),z", 1, "(x", 0},      {"'x',\"y,z\"", 2, "\"y,z\"", 4},
  };
  for (const ItemCase& c : cases) {
    StringValue list = sv(c.list);
    StringValue item = list_item(list, ',', c.n);
    EXPECT_EQ(str(item), c.item) << c.list << " #" << c.n;
    EXPECT_EQ(item.pointer, list.pointer + c.offset) << c.list << " #" << c.n;  // no copy
    TextSpan span = list_item_span(list, ',', c.n);
    EXPECT_EQ(span.offset, c.offset);
    EXPECT_EQ(span.length, item.length);
  }
  EXPECT_EQ(string_value_code(list_item(string_value_error(150), ',', 1)), 150);
}

TEST_F(ListTest, ItemNextWalksEveryItem) {
  StringValue list = sv("a,'b,c',,d,");
  std::uint32_t cursor = 0;
  StringValue item;
  std::string walked;
  std::uint16_t n = 0;
  // The cursor carries the position from call to call, so the list must stay the same during the
  // walk. The separator at the end still yields one empty item before the call returns false.
  while (list_item_next(list, ',', &cursor, &item)) {
    ++n;
    walked += "[" + str(item) + "]";
    EXPECT_EQ(str(item), str(list_item(list, ',', n)));
  }
  EXPECT_EQ(walked, "[a]['b,c'][][d][]");
  EXPECT_EQ(n, list_count(list, ','));
  // The cursor still holds a position in the first list, so it goes back to 0 before another list
  // is walked.
  cursor = 0;
  EXPECT_FALSE(list_item_next(sv(""), ',', &cursor, &item));
}

TEST_F(ListTest, Rest) {
  EXPECT_EQ(str(list_rest(sv("a,b,c"), ',')), "b,c");
  EXPECT_EQ(str(list_rest(sv("'a,b',c"), ',')), "c");
  EXPECT_EQ(str(list_rest(sv("abc"), ',')), "");
  StringValue text = sv("abc");
  EXPECT_EQ(list_rest(text, ',').pointer, text.pointer + 3);  // empty, at the end
  // A separator at the end also leaves an empty rest, so an empty result does not tell whether a
  // second item exists.
  EXPECT_EQ(str(list_rest(sv("a,"), ',')), "");
  EXPECT_EQ(string_value_code(list_rest(string_value_error(147), ',')), 147);
}

struct FindCase {
  const char* list;
  const char* item;
  std::uint16_t number;
};

TEST_F(ListTest, FindTable) {
  // Items compare whole, with their case and quotes, and the first of equal items wins. An empty
  // text finds the empty item in "a,,b", but nothing in the empty list, which has no items.
  const FindCase cases[] = {
      {"YES,SI,Y,S,ON", "S", 4}, {"YES,SI,Y,S,ON", "s", 0},  {"YES,SI,Y,S,ON", "YES", 1},
      {"YES,SI,Y,S,ON", "ON", 5}, {"YES,SI,Y,S,ON", "YE", 0}, {"a,,b", "", 2},
      {"a,b,", "", 3},           {"ab", "abc", 0},            {"'x,y',z", "'x,y'", 1},
      {"'x,y',z", "y'", 0},      {"", "", 0},                 {"a,a", "a", 1},
  };
  for (const FindCase& c : cases) EXPECT_EQ(list_find(sv(c.list), ',', sv(c.item)), c.number) << c.list << " / " << c.item;
  // An error on either side gives 0, the same answer as for an item that is not in the list.
  EXPECT_EQ(list_find(string_value_error(163), ',', sv("a")), 0);
  EXPECT_EQ(list_find(sv("a"), ',', string_value_error(163)), 0);
}

TEST_F(ListTest, ItemInt) {
  EXPECT_EQ(list_item_int(sv("a,b"), ',', 5), 0);
  EXPECT_EQ(list_item_int(sv("10, 20 ,'-3'"), ',', 2), 20);
  EXPECT_EQ(list_item_int(sv("10, 20 ,'-3'"), ',', 3), -3);
  EXPECT_EQ(list_item_int(sv("x,si"), ',', 2), 1);
  EXPECT_EQ(list_item_int(sv("x,no"), ',', 2), 0);
}

struct SetCase {
  const char* list;
  // The sign picks the action: a positive n replaces item n, 0 appends, and a negative n deletes
  // item -n.
  std::int16_t n;
  const char* item;
  const char* result;
};

TEST_F(ListTest, SetItemTable) {
  // A positive n past the end fills up with empty items, so "a" with n 3 becomes "a,,x". An empty
  // text with a positive n blanks the item but keeps its separator, while a delete removes both.
  // Appending to "a," gives "a,,x", because the empty second item already exists; appending to the
  // empty list adds no separator.
  const SetCase cases[] = {
      {"a,b,c", -1, "", "b,c"},     {"a,b,c", -2, "", "a,c"},   {"a,b,c", -3, "", "a,b"},
      {"a,b,c", -4, "", "a,b,c"},   {"a", -1, "", ""},          {"a,b,c", 0, "d", "a,b,c,d"},
      {"a", 3, "x", "a,,x"},        {"a,b,c", 2, "xyz", "a,xyz,c"}, {"a,b,c", 1, "", ",b,c"},
      {"", 1, "x", "x"},            {"", 0, "x", "x"},          {"", 2, "x", ",x"},
      {"a,", 2, "x", "a,x"},        {"a,", 0, "x", "a,,x"},     {"'p,q',r", 2, "s", "'p,q',s"},
      {"'p,q',r", -1, "", "r"},     {"a,,c", -2, "", "a,c"},    {"a,b", 4, "d", "a,b,,d"},
  };
  for (const SetCase& c : cases) {
    ASSERT_EQ(list_set_item(sv(c.list), ',', c.n, sv(c.item)), 0) << c.list << " " << c.n;
    EXPECT_EQ(str(work_stack_top()), c.result) << c.list << " " << c.n << " " << c.item;
    EXPECT_EQ(work_stack_mark(), 1);
    work_stack_release(0);
  }
}

TEST_F(ListTest, SetItemErrors) {
  EXPECT_EQ(list_set_item(string_value_error(163), ',', 1, sv("x")), 163);
  EXPECT_EQ(list_set_item(sv("a"), ',', 1, string_value_error(150)), 150);
  std::string big(40000, 'x');
  ASSERT_EQ(work_stack_push(sv(big)), 0);
  StringValue stored = work_stack_top();
  // The list is appended to itself, which would need 40000 + 1 + 40000 = 80001 bytes. The refusal
  // leaves the mark at 1.
  EXPECT_EQ(list_set_item(stored, ',', 0, stored), 146);  // longer than a text can be
  EXPECT_EQ(work_stack_mark(), 1);
  // 128 KiB area: the list is on the stack and the copy does not fit any more.
  ASSERT_EQ(work_stack_alloc(60000, 0xFF), 0);
  // The list takes 40000 bytes and the filler 60000, so a result of 40002 bytes would end at
  // 140002, past the 131072 of the area. Both entries stay in place after the failure.
  EXPECT_EQ(list_set_item(stored, ',', 0, sv("y")), 145);
  EXPECT_EQ(work_stack_mark(), 2);
  work_stack_release(0);
}

struct SetOpCase {
  const char* first;
  const char* second;
  const char* result;
};

TEST_F(ListTest, UnionTable) {
  // The first list's items come first, then those of the second that are not there yet. Repeats
  // inside the second list add nothing either.
  const SetOpCase cases[] = {
      {"a,b", "b,c", "a,b,c"}, {"a,b", "", "a,b"}, {"", "a,b", "a,b"}, {"a", "a,a", "a"}, {"a,b", "c,d", "a,b,c,d"},
  };
  for (const SetOpCase& c : cases) {
    StringValue result = list_union(sv(c.first), ',', sv(c.second), ',');
    EXPECT_EQ(str(result), c.result) << c.first << " + " << c.second;
    EXPECT_EQ(work_stack_mark(), 1);
    work_stack_release(0);
  }
  // Each list is split at its own separator, and the result is joined with the separator of the
  // first.
  StringValue mixed = list_union(sv("a;b"), ';', sv("b,c"), ',');
  EXPECT_EQ(str(mixed), "a;b;c");
  work_stack_release(0);
  EXPECT_EQ(string_value_code(list_union(sv("a"), ',', string_value_error(163), ',')), 163);
}

TEST_F(ListTest, DifferenceTable) {
  // What remains keeps the order of the first list. An empty result still takes a stack entry, so
  // the release is due in each row.
  const SetOpCase cases[] = {
      {"a,b,c", "b", "a,c"}, {"a,b,c", "", "a,b,c"}, {"a,b", "a,b", ""}, {"", "a", ""}, {"a,b,c", "c,a", "b"},
  };
  for (const SetOpCase& c : cases) {
    StringValue result = list_difference(sv(c.first), ',', sv(c.second), ',');
    EXPECT_EQ(str(result), c.result) << c.first << " - " << c.second;
    EXPECT_EQ(work_stack_mark(), 1);
    work_stack_release(0);
  }
  StringValue mixed = list_difference(sv("a;b;c"), ';', sv("b"), ',');
  EXPECT_EQ(str(mixed), "a;c");
  work_stack_release(0);
}

TEST_F(ListTest, WidestItem) {
  EXPECT_EQ(list_widest_item(sv("ab,'abcd',abc"), ',', false), 4);  // quotes do not count
  EXPECT_EQ(list_widest_item(sv("ab,'abcd',abc"), ',', true), 2);
  // With the last argument true, the narrowest item is measured and not the first: the lengths
  // here are 2, 0 and 3, which gives 0.
  EXPECT_EQ(list_widest_item(sv("ab,,abc"), ',', true), 0);
  EXPECT_EQ(list_widest_item(sv(""), ',', false), 0);
  EXPECT_EQ(list_widest_item(sv("xyz"), ',', true), 3);
}

TEST_F(ListTest, ToBytes) {
  // Each item becomes one byte, the low 8 bits of its number, so 256 (0x100) leaves 0x00. Blanks
  // and quotes around the number are dropped first, and '65' gives 0x41.
  StringValue bytes = list_to_bytes(sv("27,112, 0,256,'65'"));
  ASSERT_EQ(bytes.length, 5);
  EXPECT_EQ(std::string(bytes.pointer, 5), std::string("\x1b\x70\x00\x00\x41", 5));
  EXPECT_EQ(work_stack_mark(), 1);
  work_stack_release(0);
  EXPECT_EQ(list_to_bytes(sv("")).length, 0);
  work_stack_release(0);
}

struct RangeCase {
  const char* list;
  std::int64_t number;
  std::uint16_t found;
};

TEST_F(ListTest, RangeListTable) {
  // Both ends belong to a range, and the result is the number of the matching item, or 0. In
  // "1-2-9" the upper end is 9, so 7 is inside. An empty item does not stand for the number 0, as
  // "7,,8" shows.
  const RangeCase cases[] = {
      {"1-5,10,20-30", 3, 1},  {"1-5,10,20-30", 5, 1},  {"1-5,10,20-30", 10, 2}, {"1-5,10,20-30", 25, 3},
      {"1-5,10,20-30", 6, 0},  {"1-5,10,20-30", 31, 0}, {"1-2-9", 7, 1},          {"", 0, 0},
      {"5000000000-6000000000", 5500000000, 1},          {"7,,8", 0, 0},           {" 3 - 4 ", 4, 1},
  };
  for (const RangeCase& c : cases) EXPECT_EQ(range_list_find(sv(c.list), c.number), c.found) << c.list << " " << c.number;
}

// --- tokens ---

struct TrimCase {
  const char* text;
  std::uint16_t sides;
  const char* result;
};

TEST_F(ListTest, TrimTable) {
  const TrimCase cases[] = {
      {"  ab \t", trim::left, "ab \t"}, {"  ab \t", trim::right, "  ab"}, {"  ab \t", trim::both, "ab"},
      {" \t ", trim::both, ""},         {"ab", trim::both, "ab"},          {" a b ", trim::both, "a b"},
  };
  for (const TrimCase& c : cases) EXPECT_EQ(str(text_trim(sv(c.text), c.sides)), c.result) << "[" << c.text << "]";
  // The last argument is a set of characters, not a prefix or suffix, so "*." strips all three
  // characters of "*.*". Trimming stops at the first character outside the set, which keeps the
  // inner "-".
  EXPECT_EQ(str(text_trim_set(sv("--x-y--"), trim::both, sv("-"))), "x-y");
  EXPECT_EQ(str(text_trim_set(sv("0012300"), trim::left, sv("0"))), "12300");
  EXPECT_EQ(str(text_trim_set(sv("*.*"), trim::right, sv("*."))), "");
  EXPECT_EQ(string_value_code(text_trim(string_value_error(163), trim::both)), 163);
}

TEST_F(ListTest, Unquote) {
  // One pair is removed, if the first and last characters are the same quote and are two separate
  // characters. A lone "'" therefore stays, and the inner quote of "'a'b'" is not looked at.
  const char* cases[][2] = {{"'ab'", "ab"}, {"\"ab\"", "ab"}, {"'ab\"", "'ab\""}, {"'", "'"},
                            {"''", ""},     {"ab", "ab"},     {"'a'b'", "a'b"},   {"(ab)", "(ab)"}};
  for (auto& c : cases) EXPECT_EQ(str(text_unquote(sv(c[0]))), c[1]) << c[0];
}

TEST_F(ListTest, EncloseAndQuote) {
  EXPECT_EQ(str(text_enclose(sv("x"), '(')), "(x)");
  EXPECT_EQ(str(text_enclose(sv(""), '[')), "[]");
  EXPECT_EQ(str(text_enclose(sv("x"), '|')), "|x|");
  EXPECT_EQ(str(text_quote(sv("it's"), '"')), "\"it's\"");
  // The wanted quote occurs in the text and would end it early, so the other kind is used.
  EXPECT_EQ(str(text_quote(sv("it's"), '\'')), "\"it's\"");
  EXPECT_EQ(str(text_quote(sv("say \"hi\""), '"')), "'say \"hi\"'");
  EXPECT_EQ(str(text_quote(sv("plain"), '\'')), "'plain'");
  EXPECT_EQ(work_stack_mark(), 7);
  work_stack_release(0);
  // With both kinds of quote in the text neither can enclose it, so the call returns an error and
  // pushes nothing.
  EXPECT_EQ(string_value_code(text_quote(sv("it's \"x\""), '"')), 163);
  EXPECT_EQ(work_stack_mark(), 0);
}

struct NormaliseCase {
  const char* text;
  const char* token;
};

TEST_F(ListTest, NormaliseTable) {
  // Blanks and tabs go first. A text in matching quotes then loses them and keeps its case; other
  // text is put in capitals. "'unbalanced" has no closing quote, so its quote stays and its
  // letters change.
  const NormaliseCase cases[] = {
      {"  abc ", "ABC"}, {"'b,c'", "b,c"}, {" 'Keep Case' ", "Keep Case"}, {"\"q\"", "q"},
      {"", ""},          {"mIxEd1\xe9", "MIXED1\xe9"},  {"'unbalanced", "'UNBALANCED"},  {"\t'' ", ""},
  };
  for (const NormaliseCase& c : cases) {
    StackMark mark = work_stack_mark();
    StringValue token = token_normalise(sv(c.text));
    EXPECT_EQ(str(token), c.token) << c.text;
    EXPECT_EQ(work_stack_mark(), mark + 1);
    work_stack_release(mark);
  }
  // The source text itself is not changed.
  std::string source = "abc";
  token_normalise(sv(source));
  EXPECT_EQ(source, "abc");
  work_stack_release(0);
}

struct IntCase {
  const char* text;
  std::int16_t value;
};

TEST_F(ListTest, TextToIntTable) {
  // Truth words in any case give 1. Otherwise the number ends at the first character that does not
  // fit, and a sign must touch its digits, so "- 3" gives 0. The result keeps 16 bits: 65537 =
  // 65536 + 1 gives 1.
  const IntCase cases[] = {
      {"si", 1},     {"SI", 1},  {"yes", 1}, {"On", 1},   {"y", 1},     {"s", 1},     {"NO", 0},
      {" 42abc", 42}, {"-7", -7}, {"+8", 8},  {"", 0},     {"abc", 0},   {"\t 12", 12}, {"65537", 1},
      {"- 3", 0},    {"4 5", 4}, {"yess", 0}, {"-32768", -32768},
  };
  for (const IntCase& c : cases) EXPECT_EQ(text_to_int(sv(c.text)), c.value) << c.text;
  EXPECT_EQ(text_to_int(string_value_error(163)), 0);
}

TEST_F(ListTest, TruthWords) {
  for (const char* word : {"YES", "si", "Y", "s", "oN"}) EXPECT_TRUE(is_truth_word(sv(word))) << word;
  for (const char* word : {"", "NO", "1", "YE", "SII", " SI"}) EXPECT_FALSE(is_truth_word(sv(word))) << word;
  EXPECT_FALSE(is_truth_word(string_value_error(163)));
}

// --- scanning ---

struct FindCharCase {
  const char* text;
  char c;
  bool plain;
  std::uint16_t position;
};

TEST_F(ListTest, FindCharTable) {
  // Positions count from 0, so a miss needs kNotFound and not 0. A quote can open in the middle of
  // a word: in the text a"b,c"d,e the comma at 3 is hidden and the one at 7 is found. Unless the
  // search is plain, a quote that opens a quoted part is not a match itself.
  const FindCharCase cases[] = {
      {"'a,b',c", ',', false, 5}, {"'a,b',c", ',', true, 2},  {"abc", 'z', false, kNotFound},
      {"\"x'y\",'", '\'', false, kNotFound}, {"\"x'y\",'", '\'', true, 2}, {"'open,x", ',', false, kNotFound},
      {"a\"b,c\"d,e", ',', false, 7}, {"", ',', false, kNotFound}, {"x'y'x", 'x', false, 0},
  };
  for (const FindCharCase& c : cases)
    EXPECT_EQ(text_find_char(sv(c.text), c.c, c.plain), c.position) << c.text << " " << c.c << " " << c.plain;
  // The result counts from the start of the text, not from the start position. A start at the end
  // or past it finds nothing.
  EXPECT_EQ(text_find_char_from(sv("a,b,c"), ',', 2, false), 3);
  EXPECT_EQ(text_find_char_from(sv("a,b,c"), ',', 5, false), kNotFound);
  EXPECT_EQ(text_find_char_from(sv("a,b,c"), ',', 9, false), kNotFound);
  EXPECT_EQ(text_find_char(string_value_error(163), ',', true), kNotFound);
}

TEST_F(ListTest, FindAnyAndLast) {
  EXPECT_EQ(text_find_any(sv("ab:c d"), sv(" :"), false), 2);
  EXPECT_EQ(text_find_any(sv("'a:b' c"), sv(" :"), false), 5);
  EXPECT_EQ(text_find_any(sv("abc"), sv(""), false), kNotFound);
  EXPECT_EQ(text_find_last_char(sv("a,b,'c,d'"), ',', false), 3);
  EXPECT_EQ(text_find_last_char(sv("a,b,'c,d'"), ',', true), 6);
  EXPECT_EQ(text_find_last_char(sv("abc"), ',', false), kNotFound);
  EXPECT_EQ(text_find_last_any(sv("a-b+c'-'"), sv("+-"), false), 3);
  EXPECT_EQ(text_find_last_any(sv("a-b+c'-'"), sv("+-"), true), 6);
}

struct FindTextCase {
  const char* text;
  const char* pattern;
  bool plain;
  std::uint16_t position;
  std::uint16_t count;
};

TEST_F(ListTest, FindAndCountTextTable) {
  // Matches do not overlap, so "aaaa" holds "aa" twice, at 0 and 2. An empty pattern is not found
  // and counts 0.
  const FindTextCase cases[] = {
      {"abcabc", "bc", false, 1, 2},       {"aaaa", "aa", false, 0, 2},     {"ab", "abc", false, kNotFound, 0},
      {"'ab' ab", "ab", false, 5, 1},      {"'ab' ab", "ab", true, 1, 2},   {"xyz", "", false, kNotFound, 0},
      {"abab", "abab", false, 0, 1},       {"aab", "ab", false, 1, 1},      {"", "a", false, kNotFound, 0},
  };
  for (const FindTextCase& c : cases) {
    EXPECT_EQ(text_find_text(sv(c.text), sv(c.pattern), c.plain), c.position) << c.text << " / " << c.pattern;
    EXPECT_EQ(text_count_text(sv(c.text), sv(c.pattern), c.plain), c.count) << c.text << " / " << c.pattern;
  }
}

TEST_F(ListTest, Brackets) {
  EXPECT_EQ(bracket_partner('['), ']');
  EXPECT_EQ(bracket_partner('('), ')');
  EXPECT_EQ(bracket_partner('{'), '}');
  EXPECT_EQ(bracket_partner('<'), '>');
  EXPECT_EQ(bracket_partner('\''), '\'');
  EXPECT_EQ(bracket_partner('"'), '"');
  EXPECT_EQ(bracket_partner('|'), '|');
  EXPECT_TRUE(text_is_enclosed(sv("(ab)"), '('));
  EXPECT_TRUE(text_is_enclosed(sv("()"), '('));
  EXPECT_FALSE(text_is_enclosed(sv("("), '('));
  EXPECT_FALSE(text_is_enclosed(sv("(ab"), '('));
  EXPECT_TRUE(text_is_enclosed(sv("'x'"), '\''));
}

struct BracketCase {
  const char* text;
  char opener;
  const char* content;
};

TEST_F(ListTest, BracketContentTable) {
  // The content runs from the first opener to the closer on its own level. In "((a)" the first
  // opener never closes, and the inner pair is not used in its place. A "|" closes what a "|"
  // opened, so it cannot nest. An empty result can mean "{}" or no match.
  const BracketCase cases[] = {
      {"f(a,(b),c) d", '(', "a,(b),c"}, {"x[1][2]", '[', "1"},    {"((a)", '(', ""},        {"abc", '(', ""},
      {"(a(b(c)))", '(', "a(b(c))"},     {"'ab'cd'", '\'', "ab"}, {"f('(' x)", '(', "'(' x"}, {"(a)b)", '(', "a"},
      {"|ab|cd|", '|', "ab"},            {"{}", '{', ""},         {"(a", '(', ""},
  };
  for (const BracketCase& c : cases)
    EXPECT_EQ(str(text_bracket_content(sv(c.text), c.opener, false)), c.content) << c.text;
  // Plain: quotes do not hide brackets, so the quoted "(" opens a level that never closes.
  EXPECT_EQ(str(text_bracket_content(sv("f('(' x)"), '(', true)), "");
  // The quoted ")" closes the level here, so just the quote before it is left as content.
  EXPECT_EQ(str(text_bracket_content(sv("f(')' x)"), '(', true)), "'");
}

// --- options ---

struct OptionCase {
  const char* text;
  const char* name;
  std::uint16_t mode;
  const char* value;
};

TEST_F(ListTest, OptionValueTable) {
  const char* line = "/FILE:'c:\\x y' /MODE=r";
  // A name must start the text or follow a delimiter, which is why "ILE" in "FILE" and the "A" of
  // "XA" are passed over. An unquoted value ends at a blank, "/", ":" or "&". Token mode also
  // removes quotes, or else capitalises, so "r" becomes "R".
  const OptionCase cases[] = {
      {line, "FILE", option_mode::token, "c:\\x y"},
      {line, "MODE", option_mode::token, "R"},
      {line, "ILE", option_mode::token, ""},
      {line, "FILE", option_mode::raw, "'c:\\x y'"},
      {line, "FILE", option_mode::unquoted, "c:\\x y"},
      {line, "MODE", option_mode::raw, "r"},
      {line, "mode", option_mode::raw, ""},  // names match case-sensitively
      {"A:1&B=2:C:3", "B", option_mode::raw, "2"},
      {"A:1&B=2:C:3", "C", option_mode::raw, "3"},
      {"A:1&B=2:C:3", "A", option_mode::raw, "1"},
      {"XA:1 A:2", "A", option_mode::raw, "2"},
      {"A=x/y", "A", option_mode::raw, "x"},
      {"A:", "A", option_mode::raw, ""},
      {"A=1 A:2", "A", option_mode::raw, "2"},  // ":" is tried first
      {"N:'a b':c", "N", option_mode::raw, "'a b'"},
      {"/X:\"1 2\"", "X", option_mode::token, "1 2"},
      {"/X: lower", "X", option_mode::token, ""},
      {"/K:'A:1' A:2", "A", option_mode::raw, "2"},  // the quoted "A:1" is not an option
  };
  for (const OptionCase& c : cases) {
    StringValue value = option_value(sv(c.text), sv(c.name), c.mode);
    EXPECT_EQ(str(value), c.value) << c.text << " / " << c.name << " mode " << c.mode;
    work_stack_release(0);
  }
}

TEST_F(ListTest, OptionTokenAndLocate) {
  StringValue line = sv("/FILE:'c:\\x y' /MODE=r");
  EXPECT_EQ(str(option_token(line, sv("FILE"))), "c:\\x y");
  EXPECT_EQ(str(option_token(line, sv("MODE"))), "R");
  EXPECT_EQ(str(option_token(line, sv("ILE"))), "");
  work_stack_release(0);
  TextSpan span{0, 0};
  // A result of 0 means found, and the place of the value goes into the span. A miss and an error
  // code come back through the same return value.
  EXPECT_EQ(option_locate(line, sv("MODE"), false, &span), 0);
  // The quoted first option ends at byte 13, a blank follows, and "/MODE=" takes bytes 15 to 20.
  EXPECT_EQ(span.offset, 21);
  EXPECT_EQ(span.length, 1);
  EXPECT_EQ(option_locate(line, sv("NONE"), false, &span), kNotFound);
  EXPECT_EQ(option_locate(string_value_error(158), sv("A"), false, &span), 158);
  EXPECT_EQ(string_value_code(option_value(string_value_error(158), sv("A"), 0)), 158);
  EXPECT_EQ(work_stack_mark(), 0);
}

TEST_F(ListTest, ZeroSeparatedOptions) {
  const char bytes[] = "APNAME=TP\0XPATH='a b'\0PATH=c:\\x y\0";
  // The zero byte written at the end of the literal stays in the text and closes the last entry.
  StringValue entries{bytes, sizeof bytes - 1};
  std::uint16_t zero = option_mode::zero_separated;
  EXPECT_EQ(str(option_value(entries, sv("APNAME"), zero)), "TP");
  EXPECT_EQ(str(option_value(entries, sv("PATH"), zero)), "c:\\x y");  // blanks do not end the value
  EXPECT_EQ(str(option_value(entries, sv("XPATH"), zero | option_mode::unquoted)), "a b");
  EXPECT_EQ(str(option_value(entries, sv("NAME"), zero)), "");  // must follow a zero byte
  EXPECT_EQ(str(option_value(entries, sv("PATH"), option_mode::raw)), "c");  // ":" ends it here
}

TEST_F(ListTest, OptionPush) {
  StringValue line = sv("/A:'x y' /B%:'q' /C:");
  EXPECT_EQ(option_push(line, sv("A")), 0);
  EXPECT_EQ(str(work_stack_top()), "x y");
  EXPECT_EQ(option_push(line, sv("B%")), 0);
  EXPECT_EQ(str(work_stack_top()), "'q'");  // kept quoted: the name holds "%"
  // An option with no value still pushes an empty entry and returns 0, while a missing one returns
  // kNotFound and pushes nothing. option_value gives an empty text for both.
  EXPECT_EQ(option_push(line, sv("C")), 0);
  EXPECT_EQ(str(work_stack_top()), "");
  EXPECT_EQ(work_stack_mark(), 3);
  EXPECT_EQ(option_push(line, sv("D")), kNotFound);
  EXPECT_EQ(work_stack_mark(), 3);
  work_stack_release(0);
}

TEST_F(ListTest, KeywordLookupPattern) {
  const char* actions = "NEW,TOP,PRV,RLD,NXT,BOT,FND,SVE,INS,DEL,LST,NLS,BLS,IMP,MDE,DDE,PRN,TSL";
  // list_find respects case, so the word is trimmed and capitalised first. The token lies on the
  // work stack and is released after the lookup.
  StringValue word = token_normalise(sv(" sve "));
  EXPECT_EQ(list_find(sv(actions), ',', word), 8);
  work_stack_release(0);
}

}  // namespace

namespace {
TEST_F(ListTest, OptionSearchOnAFullStackReportsTheStack) {
  // The texts are empty, so it is the number of entries that fills the stack and not the byte
  // area.
  for (int i = 0; i < 127; ++i) ASSERT_EQ(work_stack_push(sv("")), 0);
  TextSpan span{0, 0};
  // The search itself needs room on the stack for a while, so a full stack gives 145 even though
  // the option is present.
  EXPECT_EQ(option_locate(sv("/A:1"), sv("A"), false, &span), 145);
  EXPECT_EQ(work_stack_mark(), 127);
  work_stack_release(0);
}
}  // namespace
