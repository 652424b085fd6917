/*
 * Checks operations on runs of equal-sized items held in raw bytes: sorting records, finding and
 * changing elements, and writing into a buffer of fixed size. Searches and element access report a
 * miss as 0xFFFF. The fixed buffer instead remembers its first failure and refuses later writes.
 */
#include "runtime/core/fixed_records.h"

#include "tests/core/core_fixture.h"

namespace {

using TextRecords = CoreTest;

TEST_F(TextRecords, SortIsAscendingAndStable) {
  // Nine bytes are read as three records of three, "cca", "bbb" and "aaa", and whole records
  // change places.
  EXPECT_EQ(str(bytes_sort(sv("ccabbbaaa"), 3, 3)), "aaabbbcca");
  EXPECT_EQ(str(bytes_sort(sv("dcba"), 1, 4)), "abcd");
  EXPECT_EQ(str(bytes_sort(sv("zyx"), 1, 9)), "xyz");  // count cut to the records present
  EXPECT_EQ(str(bytes_sort(sv(""), 4, 0)), "");
}

TEST_F(TextRecords, FindElements) {
  const std::int32_t values[] = {7, 9, 0, 9};
  std::int32_t nine = 9;
  // The first match wins: 9 is also at index 3.
  EXPECT_EQ(element_find(values, 4, &nine, 4), 1);
  std::int32_t absent = 5;
  EXPECT_EQ(element_find(values, 4, &absent, 4), 0xFFFF);
  EXPECT_EQ(element_find_zero(values, 4), 2);
  // The zero at index 2 lies outside the two elements searched.
  EXPECT_EQ(element_find_zero(values, 2), 0xFFFF);
}

TEST_F(TextRecords, ValueElements) {
  std::int16_t shorts[] = {1, -2, 3};
  StringValue value{reinterpret_cast<const char*>(shorts), 6};
  EXPECT_EQ(value_element_get(value, 1, 2), -2);
  // Six bytes hold three 2-byte elements, so index 3 is the first one out of range.
  EXPECT_EQ(value_element_get(value, 3, 2), 0xFFFF);
  EXPECT_EQ(value_element_get(value, 0, 8), 0xFFFF);  // 6 is no multiple of 8
  // The write goes through the value's pointer into the array itself; no copy is made.
  EXPECT_EQ(value_element_set(value, 2, 2, 40), 0);
  EXPECT_EQ(shorts[2], 40);
  std::int64_t longs[] = {5, 6};
  StringValue wide{reinterpret_cast<const char*>(longs), 16};
  EXPECT_EQ(value_element_set(wide, 1, 8, 1234567890123LL), 0);
  EXPECT_EQ(value_element_get(wide, 1, 8), 1234567890123LL);
  EXPECT_EQ(value_element_set(wide, 2, 8, 1), 0xFFFF);
}

TEST_F(TextRecords, FixedBufferKeepsFirstFailure) {
  char data[8] = {};
  FixedBuffer buffer{0, 8, data, 0};
  // Position 0xFFFF appends. Any other position used here overwrites in place and leaves the used
  // count alone.
  EXPECT_EQ(str(fixed_buffer_write(&buffer, sv("abc"), 0xFFFF)), "abc");
  EXPECT_EQ(str(fixed_buffer_write(&buffer, sv("de"), 0xFFFF)), "de");
  EXPECT_EQ(buffer.used, 5);
  EXPECT_EQ(str(fixed_buffer_write(&buffer, sv("X"), 1)), "X");
  EXPECT_EQ(buffer.used, 5);
  EXPECT_EQ(std::string(data, 5), "aXcde");
  // 5 used bytes plus 4 exceed the capacity of 8, so nothing is written and error 153 stays set.
  // The later "z" at position 0 would fit but is refused.
  EXPECT_EQ(str(fixed_buffer_write(&buffer, sv("1234"), 0xFFFF)), "<error 153>");
  EXPECT_EQ(buffer.used, 5);
  EXPECT_EQ(str(fixed_buffer_write(&buffer, sv("z"), 0)), "<error 153>");  // refused once set
  EXPECT_EQ(data[0], 'a');
}

}  // namespace
