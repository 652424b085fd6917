#include <cstring>

#include "runtime/data/index_file.h"
#include "tests/data/data_fixture.h"

namespace {

class IndexFileTest : public DataTest {
 protected:
  static std::string Words(std::initializer_list<std::uint32_t> words) {
    std::string bytes;
    for (std::uint32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
    return bytes;
  }
};

TEST_F(IndexFileTest, RoomGrowsInStepsOf64) {
  EXPECT_EQ(index_room(0), 64u);
  EXPECT_EQ(index_room(63), 64u);
  EXPECT_EQ(index_room(64), 128u);
  EXPECT_EQ(index_room(200), 256u);
}

TEST_F(IndexFileTest, SaveWritesTheLayoutAndLoadReadsItBack) {
  IndexArrays* index = index_create(2, 3, 1);
  ASSERT_NE(index, nullptr);
  index->live = 3;
  index->free_count = 1;
  index_free_numbers(index)[0] = 3;
  std::uint32_t first[] = {2, 0, 1};
  std::uint32_t second[] = {1, 2, 0};
  std::memcpy(index_key_array(index, 1), first, sizeof first);
  std::memcpy(index_key_array(index, 2), second, sizeof second);
  EXPECT_EQ(index_file_size(index), 8u + 4u + 24u);
  ASSERT_EQ(index_save(index, sv("x.DIR"), true), 0);
  index_free(index);
  EXPECT_EQ(read("x.DIR"), Words({1, 3, 3, 2, 0, 1, 1, 2, 0}));
  EXPECT_FALSE(exists("x.DIR.new"));

  IndexArrays* loaded = nullptr;
  ASSERT_EQ(index_load(sv("x.DIR"), 2, 4, &loaded), 0);
  EXPECT_EQ(loaded->live, 3u);
  EXPECT_EQ(loaded->free_count, 1u);
  EXPECT_EQ(loaded->capacity, 64u);
  EXPECT_EQ(index_key_array(loaded, 2)[0], 1u);
  EXPECT_EQ(index_free_numbers(loaded)[0], 3u);
  index_free(loaded);
  // The same bytes against a data file of 3 records: number 3 does not exist there.
  EXPECT_EQ(index_load(sv("x.DIR"), 2, 3, &loaded), rc::read_error);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(index_load(sv("x.DIR"), 1, 4, &loaded), rc::read_error);  // the size says 2 keys
}

TEST_F(IndexFileTest, AMissingOrEmptyFileIsAnEmptyIndex) {
  IndexArrays* index = nullptr;
  ASSERT_EQ(index_load(sv("none.DIR"), 3, 10, &index), 0);
  EXPECT_EQ(index->live, 0u);
  EXPECT_EQ(index->keys, 3);
  index_free(index);
  write("empty.DIR", "");
  ASSERT_EQ(index_load(sv("empty.DIR"), 1, 0, &index), 0);
  EXPECT_EQ(index->free_count, 0u);
  index_free(index);
}

TEST_F(IndexFileTest, AFailedSaveLeavesTheOldIndexAndNoTemporaryFile) {
  write("x.DIR", Words({0, 0}));
  IndexArrays* index = index_create(1, 0, 0);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index_save(index, sv("missing\\folder\\x.DIR"), false), rc::write_error);
  // A temporary file left by an interrupted save is simply written over.
  write("x.DIR.new", "torn");
  index->live = 1;
  index_key_array(index, 1)[0] = 0;
  ASSERT_EQ(index_save(index, sv("x.DIR"), false), 0);
  EXPECT_EQ(read("x.DIR"), Words({0, 1, 0}));
  EXPECT_FALSE(exists("x.DIR.new"));
  index_free(index);
}

TEST_F(IndexFileTest, InsertAndRemoveShiftTheEntries) {
  IndexArrays* index = index_create(1, 0, 0);
  for (std::uint32_t n : {5u, 7u}) {
    index_insert_at(index, 1, index->live, n);
    ++index->live;
  }
  index_insert_at(index, 1, 1, 6);
  ++index->live;
  EXPECT_EQ(index_key_array(index, 1)[1], 6u);
  EXPECT_EQ(index_key_array(index, 1)[2], 7u);
  index_remove_at(index, 1, 0);
  --index->live;
  EXPECT_EQ(index_key_array(index, 1)[0], 6u);
  index->free_count = 2;
  ASSERT_EQ(index_resize(&index), 0);
  EXPECT_EQ(index->live, 2u);
  EXPECT_EQ(index_key_array(index, 1)[1], 7u);
  index_free(index);
}

}  // namespace
