// Value tables, the hook table and block buffers.
#include <cstring>

#include "runtime/core/block_buffer.h"
#include "runtime/core/hook_table.h"
#include "tests/core/core_fixture.h"

namespace {

using ValueTableTest = CoreTest;

// The start value 0xEEEE marks a missing element, so it cannot be confused with one that exists
// and holds zero.
std::uint16_t get16(std::uint16_t table, std::uint16_t index) {
  const void* element = value_table_get(table, index);
  std::uint16_t value = 0xEEEE;
  if (element) std::memcpy(&value, element, 2);
  return value;
}

// Reading a missing table is no error: it has no elements and both sizes are 0. Deleting from it
// reports 176.
TEST_F(ValueTableTest, MissingTableHasNothing) {
  EXPECT_EQ(value_table_get(3, 0), nullptr);
  EXPECT_EQ(value_table_info(3, 0), 0);
  EXPECT_EQ(value_table_info(3, 1), 0);
  EXPECT_EQ(value_table_delete(3, 0), 176);
  EXPECT_EQ(value_table_get(24, 0), nullptr);
}

TEST_F(ValueTableTest, FirstWriteCreatesTheTable) {
  std::uint16_t v = 77;
  void* element = value_table_set(7, 0, &v, 2);
  ASSERT_NE(element, nullptr);
  // Selector 0 asks for the number of elements and selector 1 for the size of one element in
  // bytes.
  EXPECT_EQ(value_table_info(7, 0), 1);
  EXPECT_EQ(value_table_info(7, 1), 2);
  EXPECT_EQ(get16(7, 0), 77);
  EXPECT_EQ(value_table_get(7, 1), nullptr);
}

// Writing index 5 into a table of two makes the count 6, and the skipped indexes 2 to 4 read as
// zero.
TEST_F(ValueTableTest, WritingBeyondTheEndGrowsWithZeros) {
  std::uint16_t a = 1, b = 2, f = 6;
  value_table_set(7, 0, &a, 2);
  value_table_set(7, 1, &b, 2);
  ASSERT_NE(value_table_set(7, 5, &f, 2), nullptr);
  EXPECT_EQ(value_table_info(7, 0), 6);
  const std::uint16_t expected[] = {1, 2, 0, 0, 0, 6};
  for (std::uint16_t i = 0; i < 6; ++i) EXPECT_EQ(get16(7, i), expected[i]) << i;
}

// The first write fixes the element size of a table. A write of another size is refused before
// anything changes, even past the end, where it would otherwise grow the table.
TEST_F(ValueTableTest, OtherElementSizeChangesNothing) {
  std::uint16_t a = 1;
  std::int64_t wide = 5;
  value_table_set(7, 0, &a, 2);
  EXPECT_EQ(value_table_set(7, 0, &wide, 8), nullptr);
  EXPECT_EQ(value_table_set(7, 3, &wide, 8), nullptr);
  EXPECT_EQ(value_table_info(7, 0), 1);
  EXPECT_EQ(get16(7, 0), 1);
  EXPECT_EQ(value_table_set(24, 0, &a, 2), nullptr);  // no table 24
}

// Deleting index 1 from 10, 11, 12, 13 leaves 10, 12, 13. Index 3 is then past the end, so a
// second delete there gives 176.
TEST_F(ValueTableTest, DeleteShiftsDown) {
  for (std::uint16_t i = 0; i < 4; ++i) {
    std::uint16_t v = static_cast<std::uint16_t>(10 + i);
    value_table_set(8, i, &v, 2);
  }
  EXPECT_EQ(value_table_delete(8, 1), 0);
  EXPECT_EQ(value_table_info(8, 0), 3);
  EXPECT_EQ(get16(8, 0), 10);
  EXPECT_EQ(get16(8, 1), 12);
  EXPECT_EQ(get16(8, 2), 13);
  EXPECT_EQ(value_table_delete(8, 3), 176);
}

// Once its last element is gone, the table counts as missing again, and its element size is
// forgotten with it.
TEST_F(ValueTableTest, DeletingTheOnlyElementRemovesTheTable) {
  std::uint16_t v = 9;
  value_table_set(6, 0, &v, 2);
  EXPECT_EQ(value_table_delete(6, 0), 0);
  EXPECT_EQ(value_table_info(6, 0), 0);
  for (std::uint16_t i : {0, 1, 100}) EXPECT_EQ(value_table_get(6, i), nullptr);
  // A new first write may choose another element size.
  std::int64_t wide = 3;
  EXPECT_NE(value_table_set(6, 0, &wide, 8), nullptr);
  EXPECT_EQ(value_table_info(6, 1), 8);
}

TEST_F(ValueTableTest, FreeAllReturnsEveryBlock) {
  std::uint16_t live = pool_live_blocks();
  std::uint16_t v = 1;
  value_table_set(1, 3, &v, 2);
  value_table_set(2, 0, &v, 2);
  // Each table written takes one pool block, however many elements it has. The block of table
  // pointers is already counted in live.
  EXPECT_EQ(pool_live_blocks(), live + 2);
  value_tables_free_all();
  EXPECT_EQ(pool_live_blocks(), live - 1);  // the block of table pointers went too
  EXPECT_EQ(value_table_get(1, 3), nullptr);
  EXPECT_EQ(value_table_set(1, 0, &v, 2), nullptr);  // no tables until the next init
}

TEST_F(ValueTableTest, TablesOfAnEarlierPoolAreForgotten) {
  std::uint16_t v = 4;
  value_table_set(7, 0, &v, 2);
  pool_shutdown(true);  // without freeing the tables first
  ASSERT_EQ(pool_init(), 0);
  // The tables are not set up yet for the new pool. A table pointer kept from the old pool would
  // lead into memory that is gone, so reads must find nothing both here and after the init.
  EXPECT_EQ(value_table_get(7, 0), nullptr);
  EXPECT_EQ(value_table_info(7, 0), 0);
  ASSERT_EQ(value_tables_init(), 0);
  EXPECT_EQ(value_table_get(7, 0), nullptr);
}

TEST_F(ValueTableTest, EndCheckSeesAValueTableAboveTheEnvironment) {
  // The order matters: the tables are freed and set up again after the environment block is
  // allocated, so that their blocks come after it.
  value_tables_free_all();
  void* environment = pool_alloc(owner::environment, 64);
  ASSERT_EQ(value_tables_init(), 0);
  std::uint16_t v = 1;
  value_table_set(11, 0, &v, 2);
  // Without force, the shutdown names the owner of a block still in use and leaves the pool
  // running. That is why the tables and the environment can still be freed afterwards.
  EXPECT_EQ(pool_shutdown(false), owner::value_tables);
  value_tables_free_all();
  EXPECT_EQ(pool_free(owner::environment, environment), 0);
}

// --- hooks ---

int g_hook_calls = 0;
// The counter is not set back between tests, so the check for exactly 1 relies on this hook being
// called once.
void count_call() { ++g_hook_calls; }

TEST_F(ValueTableTest, Hooks) {
  hook_clear_all();
  EXPECT_EQ(hook_get(0), nullptr);
  EXPECT_EQ(hook_set(count_call, 24), 24);
  EXPECT_EQ(hook_get(24), count_call);
  hook_get(24)();
  EXPECT_EQ(g_hook_calls, 1);
  // Hook numbers go up to 24. Setting one beyond that returns 255 instead of the number and stores
  // nothing.
  EXPECT_EQ(hook_set(count_call, 25), 255);
  EXPECT_EQ(hook_get(25), nullptr);
  // Setting null removes the hook and still returns its number as success.
  EXPECT_EQ(hook_set(nullptr, 24), 24);
  EXPECT_EQ(hook_get(24), nullptr);
  using Resolver = StringValue (*)(StringValue, std::uint16_t);
  // A lambda without captures converts to a plain function pointer, which the table can hold.
  Resolver resolver = [](StringValue, std::uint16_t) { return string_value_error(163); };
  hook_set_as(resolver, hook::variable_resolver);
  // The type given here must be the one used when the hook was set, because the call goes through
  // a pointer cast to it.
  EXPECT_EQ(string_value_code(hook_get_as<Resolver>(hook::variable_resolver)(sv("_X"), 1)), 163);
  hook_clear_all();
}

// --- block buffers ---

TEST_F(ValueTableTest, BlockBufferAppendsAlignsAndStopsAtTheFirstFailure) {
  BlockBuffer buffer;
  ASSERT_EQ(block_buffer_open(&buffer, owner::documents, 12), 0);
  char* a = block_buffer_append(owner::documents, &buffer, "abc", 3, false);
  ASSERT_NE(a, nullptr);
  // The last argument asks for alignment: three bytes are used, so "de" starts at offset 4 and
  // ends at 6.
  char* b = block_buffer_append(owner::documents, &buffer, "de", 2, true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b - buffer.data, 4);
  EXPECT_EQ(buffer.used, 6);
  // A null source reserves the bytes without copying anything into them.
  char* reserved = block_buffer_append(owner::documents, &buffer, nullptr, 2, false);
  EXPECT_EQ(reserved - buffer.data, 6);
  EXPECT_EQ(buffer.used, 8);
  // 8 used bytes plus 5 exceed the capacity of 12. The single "x" afterwards would fit, but the
  // stored error refuses it.
  EXPECT_EQ(block_buffer_append(owner::documents, &buffer, "12345", 5, false), nullptr);
  EXPECT_EQ(buffer.error, 168);
  EXPECT_EQ(block_buffer_append(owner::documents, &buffer, "x", 1, false), nullptr);  // error sticks
  EXPECT_EQ(buffer.used, 8);
  block_buffer_close(&buffer, owner::documents);
}

TEST_F(ValueTableTest, BlockBufferGrowKeepsTheBytes) {
  BlockBuffer buffer;
  ASSERT_EQ(block_buffer_open(&buffer, owner::documents, 4), 0);
  block_buffer_append(owner::documents, &buffer, "wxyz", 4, false);
  // The buffer is full at 4 bytes, so the next append can succeed only after the grow. The bytes
  // are then read through buffer.data, since growing may move them.
  ASSERT_EQ(block_buffer_grow(&buffer, owner::documents, 16), 0);
  EXPECT_EQ(buffer.capacity, 16);
  ASSERT_NE(block_buffer_append(owner::documents, &buffer, "1234", 4, false), nullptr);
  EXPECT_EQ(std::memcmp(buffer.data, "wxyz1234", 8), 0);
  block_buffer_close(&buffer, owner::documents);
  EXPECT_EQ(buffer.data, nullptr);
}

}  // namespace
