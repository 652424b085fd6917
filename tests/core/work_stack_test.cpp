// The work stack: marks, releases, pushes, results handed down, limits.
#include <cstring>
#include <string>

#include "tests/core/core_fixture.h"

namespace {

using WorkStackTest = CoreTest;

// Mark 0 is the empty base entry, so there is a valid top even before the first push.
TEST_F(WorkStackTest, FreshStackHasTheBaseEntry) {
  EXPECT_EQ(work_stack_mark(), 0);
  StringValue base = work_stack_top();
  ASSERT_NE(base.pointer, nullptr);
  EXPECT_EQ(base.length, 0);
  EXPECT_EQ(work_stack_capacity(), 128);  // the default stack size
}

// Each entry starts where the one before it ends, rounded up to a multiple of 4. The five texts
// take 4, 4, 0, 8 and 8 bytes, so the free area ends up 24 bytes further on.
TEST_F(WorkStackTest, PushesAreAlignedContiguousAndInAddressOrder) {
  const char* texts[] = {"a", "bcde", "", "fghij", "klmnopq"};
  const char* expected_at = work_stack_top().pointer;
  for (const char* text : texts) {
    ASSERT_EQ(work_stack_push(sv(text)), 0);
    StringValue top = work_stack_top();
    EXPECT_EQ(top.pointer, expected_at) << text;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(top.pointer) % 4, 0u);
    EXPECT_EQ(str(top), text);
    expected_at += (std::strlen(text) + 3) / 4 * 4;
  }
  EXPECT_EQ(work_stack_mark(), 5);
  EXPECT_EQ(work_stack_free_area().pointer, expected_at);
  work_stack_release(0);
}

// An empty entry shares its address with the free area behind it, yet it counts as an entry with
// its own mark. Releasing to that mark must put the free area back at this same address.
TEST_F(WorkStackTest, EmptyEntryOccupiesNoBytes) {
  ASSERT_EQ(work_stack_push(sv("abc")), 0);
  const char* free_before = work_stack_free_area().pointer;
  ASSERT_EQ(work_stack_push(sv("")), 0);
  StackMark empty_mark = work_stack_mark();
  EXPECT_EQ(work_stack_top().pointer, free_before);
  EXPECT_EQ(work_stack_free_area().pointer, free_before);
  ASSERT_EQ(work_stack_push(sv("xyz")), 0);
  work_stack_release(empty_mark);
  EXPECT_EQ(work_stack_free_area().pointer, free_before);
  EXPECT_EQ(work_stack_top().length, 0);
  work_stack_release(0);
}

TEST_F(WorkStackTest, ReleaseKeepsTheMarkedEntry) {
  ASSERT_EQ(work_stack_push(sv("keep")), 0);
  StackMark mark = work_stack_mark();
  ASSERT_EQ(work_stack_push(sv("drop")), 0);
  ASSERT_EQ(work_stack_push(sv("drop too")), 0);
  // The marked entry itself stays and only those above it go. The call returns the mark that is
  // then in force.
  EXPECT_EQ(work_stack_release(mark), mark);
  EXPECT_EQ(str(work_stack_top()), "keep");
  EXPECT_EQ(work_stack_release(0xFFFF), mark);  // 0xFFFF changes nothing
  EXPECT_EQ(work_stack_release(200), mark);     // beyond the capacity: nothing
  work_stack_release(0);
}

// Rounded up to a multiple of 4, all three lengths become 65536, which no longer fits 16 bits. The
// entry size therefore has to be worked out in a wider type than the length.
TEST_F(WorkStackTest, LongestValueOccupies65536Bytes) {
  for (std::uint16_t length : {std::uint16_t{65533}, std::uint16_t{65534}, std::uint16_t{65535}}) {
    const char* start = work_stack_free_area().pointer;
    ASSERT_EQ(work_stack_alloc(length, 'x'), 0);
    EXPECT_EQ(work_stack_free_area().pointer - start, 65536) << length;
    work_stack_release(0);
  }
}

TEST_F(WorkStackTest, AllocFillsUnlessFillIsFF) {
  ASSERT_EQ(work_stack_alloc(6, '*'), 0);
  EXPECT_EQ(str(work_stack_top()), "******");
  StringValue run = work_stack_fill(3, '-');
  EXPECT_EQ(str(run), "---");
  work_stack_release(0);
  // 0xFF leaves the bytes: the old "***" of the released entry is still there.
  ASSERT_EQ(work_stack_alloc(3, 0xFF), 0);
  EXPECT_EQ(str(work_stack_top()), "***");
  work_stack_release(0);
}

TEST_F(WorkStackTest, EntryLimitLeavesTopAtCapacityMinusOne) {
  // The configured stack size takes effect at the next pool start, so the running pool has to go
  // first.
  pool_shutdown(true);
  pool_configure(512, 0xFFFF);
  ASSERT_EQ(pool_init(), 0);
  pool_configure(128, 0xFFFF);  // later pool starts use the default again
  EXPECT_EQ(work_stack_capacity(), 512);
  // The base entry takes one of the 512 places, which leaves 511 for pushes.
  for (int i = 0; i < 511; ++i) ASSERT_EQ(work_stack_push(sv("x")), 0) << i;
  EXPECT_EQ(work_stack_mark(), 511);
  EXPECT_EQ(work_stack_push(sv("x")), 145);
  EXPECT_EQ(work_stack_mark(), 511);
  // With the top at 511, one more gives 512, which does not exceed the capacity, so this check
  // passes although the push above failed. From mark 0 the same rule accepts 512 and refuses 513.
  EXPECT_EQ(work_stack_has_room(1), 0);  // counts against the capacity, not the last usable entry
  EXPECT_EQ(work_stack_has_room(2), 145);
  work_stack_release(0);
  EXPECT_EQ(work_stack_has_room(512), 0);
  EXPECT_EQ(work_stack_has_room(513), 145);
}

TEST_F(WorkStackTest, ByteLimitFailsAndChangesNothing) {
  // 128 KiB: two 65,535-byte entries fill it up to the last few bytes.
  ASSERT_EQ(work_stack_alloc(65535, 0xFF), 0);
  EXPECT_EQ(work_stack_alloc(65535, 0xFF), 145);  // would end exactly at the end of the area
  EXPECT_EQ(work_stack_mark(), 1);
  std::uint32_t available = work_stack_available();
  // The area has 131072 bytes and the first entry takes 65536. Four bytes at the end are held
  // back, so 65532 remain, and a second entry of 65536 cannot fit.
  EXPECT_EQ(available, 131072u - 65536u - 4u);
  ASSERT_EQ(work_stack_alloc(static_cast<std::uint16_t>(available), 0xFF), 0);
  EXPECT_EQ(work_stack_available(), 0u);
  EXPECT_EQ(work_stack_push(sv("y")), 145);
  EXPECT_EQ(work_stack_mark(), 2);
  work_stack_release(0);
}

// An error value is not stored as an entry; its code comes back and the stack stays as it was.
TEST_F(WorkStackTest, PushOfAnErrorValuePushesNothing) {
  EXPECT_EQ(work_stack_push(string_value_error(163)), 163);
  EXPECT_EQ(work_stack_push(StringValue{nullptr, 0}), 0xFFFF);
  EXPECT_EQ(work_stack_mark(), 0);
}

TEST_F(WorkStackTest, Concat) {
  ASSERT_EQ(work_stack_concat(sv("abc"), sv("de")), 0);
  EXPECT_EQ(str(work_stack_top()), "abcde");
  // An error in either part gives its code and pushes nothing, so the one entry from the first
  // call remains.
  EXPECT_EQ(work_stack_concat(sv("abc"), string_value_error(150)), 150);
  EXPECT_EQ(work_stack_concat(string_value_error(151), sv("x")), 151);
  EXPECT_EQ(work_stack_mark(), 1);
  work_stack_release(0);
}

// A function that leaves scratch entries above the mark ends with this call. Its result is moved
// down to the first free byte above the mark, and everything else up there is dropped, so the
// caller finds one new entry.
TEST_F(WorkStackTest, ReturnMovesTheResultDownToTheMark) {
  ASSERT_EQ(work_stack_push(sv("caller")), 0);
  StackMark mark = work_stack_mark();
  const char* old_free = work_stack_free_area().pointer;
  ASSERT_EQ(work_stack_push(sv("scratch one")), 0);
  ASSERT_EQ(work_stack_push(sv("scratch two")), 0);
  ASSERT_EQ(work_stack_concat(sv("the "), sv("result text")), 0);
  StringValue result = work_stack_return(mark, work_stack_top());
  EXPECT_EQ(str(result), "the result text");
  EXPECT_EQ(result.pointer, old_free);
  EXPECT_EQ(work_stack_mark(), mark + 1);
  work_stack_release(mark);
  EXPECT_EQ(str(work_stack_top()), "caller");
  work_stack_release(0);
}

// The tail starts at byte 6, four for "0123" and two cut off, and moves to byte 0. At 24 bytes
// long its old and new places overlap, so the copy must cope with that.
TEST_F(WorkStackTest, ReturnOfAnOverlappingValue) {
  StackMark mark = work_stack_mark();
  ASSERT_EQ(work_stack_push(sv("0123")), 0);  // 4 bytes: the next entry starts right behind
  ASSERT_EQ(work_stack_push(sv("abcdefghijklmnopqrstuvwxyz")), 0);
  StringValue tail = string_value_slice(work_stack_top(), 2, 0xFFFF);
  StringValue result = work_stack_return(mark, tail);
  EXPECT_EQ(str(result), "cdefghijklmnopqrstuvwxyz");
  work_stack_release(0);
}

// An error value needs no entry, so the scratch entry is dropped and the stack is back at the
// mark.
TEST_F(WorkStackTest, ReturnOfAnErrorLeavesNothing) {
  StackMark mark = work_stack_mark();
  ASSERT_EQ(work_stack_push(sv("scratch")), 0);
  EXPECT_EQ(string_value_code(work_stack_return(mark, string_value_error(164))), 164);
  EXPECT_EQ(work_stack_mark(), mark);
}

// The values are wanted in the opposite order from how they lie on the stack. "second" starts at
// byte 4, and "first" moved to byte 0 would overwrite its first letter, so moving one after the
// other straight into place would spoil the text.
TEST_F(WorkStackTest, KeepTwoValuesInOrder) {
  StackMark mark = work_stack_mark();
  ASSERT_EQ(work_stack_push(sv("junk")), 0);
  ASSERT_EQ(work_stack_push(sv("second")), 0);
  StringValue second = work_stack_top();
  ASSERT_EQ(work_stack_push(sv("more junk")), 0);
  ASSERT_EQ(work_stack_push(sv("first")), 0);
  StringValue first = work_stack_top();
  // The list ends with a null pointer. It holds addresses of the values because the call changes
  // them to point at the kept entries.
  StringValue* refs[] = {&first, &second, nullptr};
  ASSERT_EQ(work_stack_keep(mark, refs), 0);
  EXPECT_EQ(work_stack_mark(), mark + 2);
  EXPECT_EQ(str(first), "first");
  EXPECT_EQ(str(second), "second");
  EXPECT_EQ(first.pointer, work_stack_entry(mark + 1).pointer);
  EXPECT_EQ(second.pointer, work_stack_entry(mark + 2).pointer);
  work_stack_release(0);
}

// A value from outside the stack is copied into an entry of its own, and the caller's variable
// then points at that copy.
TEST_F(WorkStackTest, KeepWithNothingAboveTheMarkCopiesOnce) {
  StringValue outside = sv("outside");
  StringValue* refs[] = {&outside, nullptr};
  ASSERT_EQ(work_stack_keep(0, refs), 0);
  EXPECT_EQ(work_stack_mark(), 1);
  EXPECT_EQ(outside.pointer, work_stack_top().pointer);
  EXPECT_EQ(str(outside), "outside");
  work_stack_release(0);
}

TEST_F(WorkStackTest, CString) {
  const char* text = work_stack_cstring(sv("abc"));
  EXPECT_STREQ(text, "abc");
  // The entry includes the closing zero byte, hence 4 for three letters.
  EXPECT_EQ(work_stack_top().length, 4);
  const char* empty = work_stack_cstring(string_value_error(163));
  EXPECT_STREQ(empty, "");
  // For an error value the empty string comes back without a push, so just the entry of "abc" is
  // there.
  EXPECT_EQ(work_stack_mark(), 1);
  work_stack_release(0);
}

TEST_F(WorkStackTest, Repeat) {
  EXPECT_EQ(str(work_stack_repeat(sv("ab"), 3)), "ababab");
  EXPECT_EQ(str(work_stack_repeat(sv("ab"), 0)), "");
  EXPECT_EQ(string_value_code(work_stack_repeat(string_value_error(159), 3)), 159);
  // Repeating zero times still pushes an empty entry; the error value pushes none. That makes two
  // entries from three calls.
  EXPECT_EQ(work_stack_mark(), 2);
  work_stack_release(0);
}

// The base entry takes no bytes, so the free area starts at its address. 131,068 bytes are free,
// more than a 16-bit length can express, so the area reports 65535.
TEST_F(WorkStackTest, FreeAreaIsTheRestLessFour) {
  StringValue area = work_stack_free_area();
  EXPECT_EQ(area.pointer, work_stack_top().pointer);
  EXPECT_EQ(work_stack_available(), 128u * 1024u - 4u);
  EXPECT_EQ(area.length, 0xFFFF);  // cut to the longest value
}

// With the pool shut down the stack answers 145, or no room, instead of touching memory. The pool
// is started again so that the test ends with one running.
TEST_F(WorkStackTest, NoStackWithoutThePool) {
  pool_shutdown(true);
  EXPECT_EQ(work_stack_push(sv("x")), 145);
  EXPECT_EQ(string_value_code(work_stack_top()), 145);
  EXPECT_EQ(work_stack_available(), 0u);
  ASSERT_EQ(pool_init(), 0);
}

}  // namespace
