#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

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

TEST_F(IndexFileTest, SaveWritesTheLayoutAndLoadReadsItBack) {
  IndexArrays* index = index_create(2, 1);
  ASSERT_NE(index, nullptr);
  index->live = 3;
  index->free_count = 1;
  index_free_numbers(index)[0] = 3;
  std::uint32_t first[] = {2, 0, 1};
  std::uint32_t second[] = {1, 2, 0};
  ASSERT_EQ(index_set_key(&index, 1, first, 3), 0);
  ASSERT_EQ(index_set_key(&index, 2, second, 3), 0);
  EXPECT_EQ(index_file_size(index), 8u + 4u + 24u);
  ASSERT_EQ(index_save(index, sv("x.DIR"), true), 0);
  index_free(index);
  EXPECT_EQ(read("x.DIR"), Words({1, 3, 3, 2, 0, 1, 1, 2, 0}));
  EXPECT_FALSE(exists("x.DIR.new"));

  IndexArrays* loaded = nullptr;
  ASSERT_EQ(index_load(sv("x.DIR"), 2, 4, &loaded), 0);
  EXPECT_EQ(loaded->live, 3u);
  EXPECT_EQ(loaded->free_count, 1u);
  EXPECT_EQ(index_record_at(loaded, 1, 0), 2u);
  EXPECT_EQ(index_record_at(loaded, 2, 0), 1u);
  EXPECT_EQ(index_record_at(loaded, 2, 2), 0u);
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
  IndexArrays* index = index_create(1, 0);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index_save(index, sv("missing\\folder\\x.DIR"), false), rc::write_error);
  // A temporary file left by an interrupted save is simply written over.
  write("x.DIR.new", "torn");
  ASSERT_EQ(index_make_room(&index, 1), 0);
  index_insert_at(index, 1, 0, 0);
  index->live = 1;
  ASSERT_EQ(index_save(index, sv("x.DIR"), false), 0);
  EXPECT_EQ(read("x.DIR"), Words({0, 1, 0}));
  EXPECT_FALSE(exists("x.DIR.new"));
  index_free(index);
}

// Whether a number lies below the bound's value (the numbers themselves are the key values here).
bool below(std::uint32_t number, void* context) { return number < *static_cast<std::uint32_t*>(context); }

void ExpectSameOrder(IndexArrays* index, std::uint16_t key, const std::vector<std::uint32_t>& model) {
  ASSERT_EQ(index_record_at(index, key, static_cast<std::uint32_t>(model.size())), 0xFFFFFFFFu);
  std::vector<std::uint32_t> copied(model.size());
  index_copy_key(index, key, copied.data());
  ASSERT_EQ(copied, model);
  // Looking ahead from each position read gives the entry there while it lies in the same leaf.
  std::uint32_t peeked = 0;
  for (std::uint32_t p = 0; p < model.size(); ++p) {
    ASSERT_EQ(index_record_at(index, key, p), model[p]) << p;
    const std::uint32_t ahead = index_peek_at(index, key, p + 1);
    if (ahead == 0xFFFFFFFFu) continue;
    ASSERT_EQ(ahead, model[p + 1]) << p;
    ++peeked;
  }
  EXPECT_TRUE(model.size() < 2 || peeked > 0);
}

// A prefix reader for keys whose value is the record number itself, in its high four bytes.
std::uint64_t number_prefix(std::uint16_t, std::uint32_t number, void*) { return static_cast<std::uint64_t>(number) << 32; }

class IndexTreeTest : public IndexFileTest, public ::testing::WithParamInterface<bool> {};

// Random inserts and removals, with searches between them, against a sorted vector: tens of
// thousands of entries, so that leaves and inner nodes split, empty and give way. With a prefix
// reader attached the searches pass inner nodes on the kept prefixes; the answers stay the same.
TEST_P(IndexTreeTest, ATreeAgreesWithASortedArrayThroughInsertsRemovalsAndSearches) {
  const bool prefixed = GetParam();
  IndexArrays* index = index_create(2, 0);
  ASSERT_NE(index, nullptr);
  if (prefixed) index_attach_reader(index, number_prefix, nullptr);
  std::uint32_t probe_count = 0;
  auto bound = [&](std::uint32_t value) {
    // Probes of the whole value and of only its first bytes (equal prefixes then read the entry).
    IndexProbe probe{static_cast<std::uint64_t>(value) << 32, static_cast<std::uint16_t>(++probe_count % 2 ? 8 : 3),
                     probe_count % 2 == 1, false};
    return index_bound(index, 1, below, &value, prefixed ? &probe : nullptr);
  };
  std::vector<std::uint32_t> model;      // key 1: sorted by number
  std::vector<std::uint32_t> reversed;   // key 2: arrival order reversed (inserts at position 0)
  std::mt19937 random(7);
  auto insert = [&](std::uint32_t number) {
    ASSERT_EQ(index_make_room(&index, number + 1), 0);
    std::uint32_t at = bound(number);
    ASSERT_EQ(at, static_cast<std::uint32_t>(std::lower_bound(model.begin(), model.end(), number) - model.begin()));
    index_insert_at(index, 1, at, number);
    model.insert(model.begin() + at, number);
    index_insert_at(index, 2, 0, number);
    reversed.insert(reversed.begin(), number);
    ++index->live;
  };
  // The leaf map finds each number's place in both keys, and nothing once it is gone.
  auto remove = [&](std::uint32_t at) {
    std::uint32_t number = model[at];
    std::uint32_t other = index_locate(index, 2, number);
    ASSERT_EQ(other, static_cast<std::uint32_t>(std::find(reversed.begin(), reversed.end(), number) - reversed.begin()));
    ASSERT_EQ(index_locate(index, 1, number), at);
    index_remove_at(index, 1, at);
    model.erase(model.begin() + at);
    index_remove_at(index, 2, other);
    reversed.erase(reversed.begin() + other);
    --index->live;
    ASSERT_EQ(index_locate(index, 1, number), 0xFFFFFFFFu);
    ASSERT_EQ(index_position_of(index, 2, number), 0xFFFFFFFFu);
  };
  std::vector<std::uint32_t> numbers(30000);
  for (std::uint32_t i = 0; i < numbers.size(); ++i) numbers[i] = i * 2;
  std::shuffle(numbers.begin(), numbers.end(), random);
  for (std::uint32_t i = 0; i < 20000; ++i) insert(numbers[i]);
  ExpectSameOrder(index, 1, model);
  ExpectSameOrder(index, 2, reversed);
  for (std::uint32_t round = 0; round < 20000; ++round) {
    if (random() % 3 == 0 && round < 10000)
      insert(numbers[20000 + round % 10000]);
    else
      remove(static_cast<std::uint32_t>(random() % model.size()));
    if (round % 4000 == 0) ExpectSameOrder(index, 1, model);
    // Bounds on values that are not there (odd) and that are (even).
    std::uint32_t probe = static_cast<std::uint32_t>(random() % 60002);
    ASSERT_EQ(bound(probe),
              static_cast<std::uint32_t>(std::lower_bound(model.begin(), model.end(), probe) - model.begin()));
  }
  ExpectSameOrder(index, 1, model);
  ExpectSameOrder(index, 2, reversed);
  // Written and read back, the file holds both orders.
  index->changed = 1;
  ASSERT_EQ(index_save(index, sv("big.DIR"), false), 0);
  IndexArrays* loaded = nullptr;
  ASSERT_EQ(index_load(sv("big.DIR"), 2, 60000, &loaded), 0);
  EXPECT_EQ(loaded->live, static_cast<std::uint32_t>(model.size()));
  ExpectSameOrder(loaded, 1, model);
  ExpectSameOrder(loaded, 2, reversed);
  for (std::uint32_t p = 0; p < model.size(); p += 97) {
    EXPECT_EQ(index_locate(loaded, 1, model[p]), p);
    EXPECT_EQ(index_locate(loaded, 2, reversed[p]), p);
  }
  index_free(loaded);
  // Emptied entirely, the tree is an empty leaf again and takes new entries.
  while (!model.empty()) remove(static_cast<std::uint32_t>(model.size() / 2));
  EXPECT_EQ(index_record_at(index, 1, 0), 0xFFFFFFFFu);
  insert(4);
  ExpectSameOrder(index, 1, model);
  index_free(index);
}
INSTANTIATE_TEST_SUITE_P(WithAndWithoutPrefixes, IndexTreeTest, ::testing::Bool());

}  // namespace
