// The memory pool: blocks, guards, owners, copies, resizes and the end check.
#include <cstring>

#include "tests/core/core_fixture.h"

namespace {

using MemoryPoolTest = CoreTest;

TEST_F(MemoryPoolTest, SecondInitIsAWarningAndChangesNothing) {
  std::uint16_t live = pool_live_blocks();
  // The pool is already running when the test body starts, so this call is the second one.
  EXPECT_EQ(pool_init(), 124);
  EXPECT_EQ(pool_live_blocks(), live);
}

TEST_F(MemoryPoolTest, AllocIsZeroFilledWithAGuard) {
  auto* block = static_cast<unsigned char*>(pool_alloc(owner::arrays, 10));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(block[i], 0) << i;
  // The guard follows the requested size directly, without rounding: a block of 10 has it in bytes
  // 10 to 13. The reported size leaves it out.
  const unsigned char guard[4] = {0x00, 0x21, 0x21, 0x00};
  EXPECT_EQ(std::memcmp(block + 10, guard, 4), 0);
  EXPECT_EQ(pool_block_size(block), 10u);
  EXPECT_EQ(pool_free(owner::arrays, block), 0);
  // After the free the address serves just as a key for the lookup; an address that is not listed
  // has size 0.
  EXPECT_EQ(pool_block_size(block), 0u);
}

TEST_F(MemoryPoolTest, FreeErrors) {
  auto* block = static_cast<unsigned char*>(pool_alloc(owner::arrays, 8));
  ASSERT_NE(block, nullptr);
  int never_allocated = 0;
  EXPECT_EQ(pool_free(owner::arrays, &never_allocated), 154);
  EXPECT_EQ(pool_free(owner::arrays, nullptr), 154);
  EXPECT_EQ(pool_free(owner::sorted_lists, block), 141);  // wrong owner: the block stays
  EXPECT_EQ(pool_block_size(block), 8u);
  // The origin sits in the high 16 bits and the code in the low 16. The 141 of the later refusal
  // did not replace the 154, because the first error is kept.
  EXPECT_EQ(last_error(), (8u << 16) | 154u) << "the first refused free is recorded, with the pool's origin";
  // Clears the kept error; without it the 141 of the next call would not show up in last_error.
  record_error(2, 0, 0, 0);
  EXPECT_EQ(pool_free(owner::sorted_lists, block), 141);
  EXPECT_EQ(last_error(), (8u << 16) | 141u);
  record_error(2, 0, 0, 0);
  EXPECT_EQ(pool_free(owner::arrays, block), 0);
  EXPECT_EQ(pool_free(owner::arrays, block), 154);  // a second free
}

TEST_F(MemoryPoolTest, DamagedGuardIsNoticedForEveryGuardByte) {
  for (int which = 0; which < 4; ++which) {
    for (unsigned char overwrite : {0x01, 0x21, 0xFF}) {
      auto* block = static_cast<unsigned char*>(pool_alloc(owner::arrays, 5));
      ASSERT_NE(block, nullptr);
      unsigned char saved = block[5 + which];
      // Guard bytes 1 and 2 already hold 0x21, so writing 0x21 there damages nothing. Those two of
      // the 12 combinations just free the block.
      if (saved == overwrite) {
        EXPECT_EQ(pool_free(owner::arrays, block), 0);
        continue;
      }
      block[5 + which] = overwrite;
      EXPECT_EQ(pool_free(owner::arrays, block), 180) << which << " " << int(overwrite);
      EXPECT_EQ(pool_free(owner::documents, block), 180) << "the guard is checked before the owner";
      EXPECT_EQ(pool_block_size(block), 5u);  // still allocated
      // The guard has to be restored before the last free, or the block would be refused again and
      // stay allocated.
      block[5 + which] = saved;
      EXPECT_EQ(pool_free(owner::arrays, block), 0);
    }
  }
}

TEST_F(MemoryPoolTest, TableFullGivesNull) {
  // The slot count is taken over when the pool starts, so the running pool has to be closed before
  // a new count can apply.
  pool_shutdown(true);
  pool_configure(0xFFFF, 4);  // 2 slots for the work stack, 2 left
  ASSERT_EQ(pool_init(), 0);
  // Sets the count for the next pool_init. The live table keeps its 4 slots, as the third
  // allocation below shows by returning null.
  pool_configure(0xFFFF, 64);
  void* a = pool_alloc(owner::arrays, 1);
  void* b = pool_alloc(owner::arrays, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool_alloc(owner::arrays, 1), nullptr);
  EXPECT_EQ(pool_free(owner::arrays, a), 0);
  void* again = pool_alloc(owner::arrays, 1);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(pool_free(owner::arrays, again), 0);
  EXPECT_EQ(pool_free(owner::arrays, b), 0);
  pool_shutdown(true);
  ASSERT_EQ(pool_init(), 0);
}

TEST_F(MemoryPoolTest, SlotsAreTakenInOrder) {
  void* a = pool_alloc(owner::arrays, 4);
  void* b = pool_alloc(owner::sorted_lists, 4);
  ASSERT_EQ(pool_free(owner::arrays, a), 0);
  // The freed slot is reused first: the end check then sees b's tag as the highest.
  void* c = pool_alloc(owner::documents, 4);
  // The highest occupied slot decides, not the newest block: c is younger than b but sits in the
  // lower slot that a left.
  EXPECT_EQ(pool_shutdown(false), owner::sorted_lists);
  EXPECT_EQ(pool_free(owner::sorted_lists, b), 0);
  EXPECT_EQ(pool_shutdown(false), owner::documents);
  EXPECT_EQ(pool_free(owner::documents, c), 0);
}

TEST_F(MemoryPoolTest, CopyInto) {
  auto* block = static_cast<char*>(pool_alloc(owner::arrays, 8));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(pool_copy_into(owner::arrays, block, 2, sv("abc")), 0);
  EXPECT_EQ(std::memcmp(block, "\0\0abc\0\0\0", 8), 0);
  EXPECT_EQ(pool_copy_into(owner::arrays, block, 5, sv("xyz")), 0);  // ends exactly at the end
  // Offset plus length may reach the block size but not pass it: 5 + 3 = 8 fits, 6 + 3 = 9 does
  // not. A refused copy writes nothing, and an empty text is refused too when its offset lies past
  // the end.
  EXPECT_EQ(pool_copy_into(owner::arrays, block, 6, sv("xyz")), 168);
  EXPECT_EQ(pool_copy_into(owner::arrays, block, 9, sv("")), 168);
  EXPECT_EQ(std::memcmp(block, "\0\0abcxyz", 8), 0);
  int not_a_block[4] = {};
  EXPECT_EQ(pool_copy_into(owner::arrays, not_a_block, 0, sv("a")), 168);
  // Overlap inside the block is safe.
  EXPECT_EQ(pool_copy_into(owner::arrays, block, 0, StringValue{block + 2, 6}), 0);
  // Six bytes move down by two, so the last two bytes keep their old "yz".
  EXPECT_EQ(std::memcmp(block, "abcxyzyz", 8), 0);
  EXPECT_EQ(pool_free(owner::arrays, block), 0);
}

TEST_F(MemoryPoolTest, ResizeKeepsTheOldBytesAndZeroFills) {
  auto* block = static_cast<char*>(pool_alloc(owner::arrays, 4));
  std::memcpy(block, "wxyz", 4);
  auto* grown = static_cast<char*>(pool_resize(owner::arrays, block, 4, 8));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::memcmp(grown, "wxyz\0\0\0\0", 8), 0);
  // The old address must no longer be listed. If both addresses are equal, null is asked for
  // instead, which has size 0 as well.
  EXPECT_EQ(pool_block_size(block == grown ? nullptr : block), 0u);
  EXPECT_EQ(pool_block_size(grown), 8u);
  // A copy that does not fit: the new block goes, the old one stays.
  std::uint16_t live = pool_live_blocks();
  // A null result does not mean that the old block is gone: the caller still owns it and must free
  // it.
  EXPECT_EQ(pool_resize(owner::arrays, grown, 8, 4), nullptr);
  EXPECT_EQ(pool_live_blocks(), live);
  EXPECT_EQ(pool_block_size(grown), 8u);
  // A null old pointer only allocates.
  void* fresh = pool_resize(owner::arrays, nullptr, 0, 3);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(pool_free(owner::arrays, fresh), 0);
  EXPECT_EQ(pool_free(owner::arrays, grown), 0);
}

TEST_F(MemoryPoolTest, ShutdownWithoutForceNamesTheHighestLiveBlock) {
  // The value tables' block (15) was taken by the fixture; add an environment-like block.
  void* environment = pool_alloc(owner::environment, 16);
  void* table_block = pool_alloc(owner::value_tables, 16);
  ASSERT_NE(environment, nullptr);
  ASSERT_NE(table_block, nullptr);
  std::uint16_t live = pool_live_blocks();
  EXPECT_EQ(pool_shutdown(false), owner::value_tables);
  EXPECT_EQ(pool_live_blocks(), live);  // nothing freed
  EXPECT_TRUE(pool_is_initialised());
  EXPECT_EQ(pool_free(owner::value_tables, table_block), 0);
  // The fixture's blocks have to go too. Without this call and work_stack_destroy the live count
  // would not reach 0, and the unforced shutdown would be refused.
  value_tables_free_all();
  EXPECT_EQ(pool_shutdown(false), owner::environment);
  EXPECT_EQ(pool_free(owner::environment, environment), 0);
  work_stack_destroy();
  EXPECT_EQ(pool_live_blocks(), 0);
  EXPECT_EQ(pool_shutdown(false), 0);
  EXPECT_FALSE(pool_is_initialised());
  ASSERT_EQ(pool_init(), 0);
}

TEST_F(MemoryPoolTest, ForcedShutdownFreesEverythingAndReportsTheLeak) {
  ASSERT_NE(pool_alloc(owner::documents, 100), nullptr);
  // The tag is reported as in the unforced case, but here the pool closes all the same.
  EXPECT_EQ(pool_shutdown(true), owner::documents);
  EXPECT_FALSE(pool_is_initialised());
  EXPECT_EQ(pool_alloc(owner::documents, 1), nullptr);
  ASSERT_EQ(pool_init(), 0);
}

}  // namespace
