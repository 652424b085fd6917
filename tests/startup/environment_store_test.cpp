/*
 * Exercises the environment store: numbered groups of numbered byte strings, all packed into one
 * pool block with a shared text area. A write, push, pop or delete in one group can move the texts
 * of the others, so many tests read neighbouring groups back after a change. Pushes add at the end
 * of a group; env_top, env_take and env_pop then work on the last entry of a stack or the first
 * entry of a queue. The store needs env_init before it accepts writes; without its block it reads
 * as empty.
 */
#include "runtime/startup/environment_store.h"

#include <random>
#include <string>
#include <vector>

#include "env_fixture.h"

namespace {
class EnvironmentStoreTest : public EnvTest {};

TEST_F(EnvironmentStoreTest, LayoutLeavesTheTextArea) {
  // The block has 65,535 bytes, so 4,174 of them are kept for bookkeeping and the rest holds text.
  EXPECT_EQ(env::text_capacity, 61361u);
  EXPECT_TRUE(env_ready());
  EXPECT_EQ(pool_block_size(env_block()), 65535u);
}

TEST_F(EnvironmentStoreTest, WriteAndReadBackIncludingZeroBytes) {
  // The length is given explicitly, since building the string from a plain literal would stop at
  // the zero byte.
  const std::string bytes("A\0B", 3);
  ASSERT_EQ(env_write(0, 1, sv(bytes)), 0);
  EXPECT_EQ(str(env_read(0, 1)), bytes);
  // Writing entry 1 of an empty group also creates entry 0, hence a count of 2.
  EXPECT_EQ(env_count(0), 2);
  EXPECT_EQ(str(env_read(0, 0)), "");
}

TEST_F(EnvironmentStoreTest, MissingEntriesReadEmpty) {
  StringValue value = env_read(5, 3);
  // A missing entry still has a non-null pointer, so a reader can tell it from an unset value and
  // needs no null check.
  ASSERT_NE(value.pointer, nullptr);
  EXPECT_EQ(value.length, 0);
  // Reading outside the valid groups and entries is not an error; it gives an empty text just like
  // a gap inside a group.
  EXPECT_EQ(env_read(39, 0).length, 0);
  EXPECT_EQ(env_read(0xFFFF, 0xFFFF).length, 0);
}

TEST_F(EnvironmentStoreTest, WritingPastTheEndCreatesEmptyEntries) {
  ASSERT_EQ(env_write(36, 5, sv("X")), 0);
  EXPECT_EQ(env_count(36), 6);
  for (std::uint16_t e = 0; e < 5; ++e) EXPECT_EQ(str(env_read(36, e)), "");
  EXPECT_EQ(str(env_read(36, 5)), "X");
  // The five empty filler entries count as used too, so sparse writes eat into the limit on
  // entries.
  EXPECT_EQ(env_entries_in_use(), 6);
}

TEST_F(EnvironmentStoreTest, GroupsKeepTheirTextsWhenOthersChange) {
  ASSERT_EQ(env_write(3, 0, sv("three")), 0);
  ASSERT_EQ(env_write(1, 0, sv("one")), 0);
  ASSERT_EQ(env_write(2, 1, sv("two-b")), 0);
  ASSERT_EQ(env_write(0, 0, sv("zero")), 0);
  // Growing this text from 3 to 16 bytes has to shift the texts of groups 2 and 3 up; the next
  // write shrinks one and shifts back. Both leave the other groups' texts as they were.
  ASSERT_EQ(env_write(1, 0, sv("ONE, much longer")), 0);
  ASSERT_EQ(env_write(2, 1, sv("2")), 0);
  EXPECT_EQ(str(env_read(0, 0)), "zero");
  EXPECT_EQ(str(env_read(1, 0)), "ONE, much longer");
  EXPECT_EQ(str(env_read(2, 0)), "");
  EXPECT_EQ(str(env_read(2, 1)), "2");
  EXPECT_EQ(str(env_read(3, 0)), "three");
  // Only current texts count: "zero" 4, "ONE, much longer" 16, "2" 1 and "three" 5, together 26.
  // Replaced texts leave no gaps behind.
  EXPECT_EQ(env_text_bytes_in_use(), 4 + 16 + 1 + 5);
}

// The same two pushes give "B" on top of group 36, a stack, and "A" on top of group 37, a queue.
// Popping removes whichever entry env_top shows.
TEST_F(EnvironmentStoreTest, StacksAndQueuesHaveTheirOwnTop) {
  ASSERT_EQ(env_push(36, sv("A")), 0);
  ASSERT_EQ(env_push(36, sv("B")), 0);
  EXPECT_EQ(str(env_top(36)), "B");
  ASSERT_EQ(env_push(37, sv("A")), 0);
  ASSERT_EQ(env_push(37, sv("B")), 0);
  EXPECT_EQ(str(env_top(37)), "A");
  ASSERT_EQ(env_pop(37), 0);
  EXPECT_EQ(str(env_top(37)), "B");
  ASSERT_EQ(env_pop(36), 0);
  EXPECT_EQ(str(env_top(36)), "A");
  EXPECT_EQ(env_count(36), 1);
}

TEST_F(EnvironmentStoreTest, CountThirtyNineTotalsTheStackGroups) {
  // Index g stands for group 30 + g, so groups 30, 32 and 37 receive 1, 2 and 3 entries. The total
  // of 6 therefore covers queues as well as stacks.
  const std::uint16_t counts[] = {1, 0, 2, 0, 0, 0, 0, 3, 0};
  for (std::uint16_t g = 0; g < 9; ++g)
    for (std::uint16_t n = 0; n < counts[g]; ++n) ASSERT_EQ(env_push(static_cast<std::uint16_t>(30 + g), sv("x")), 0);
  // Group 29 lies just below the counted range and checks its lower edge.
  ASSERT_EQ(env_push(29, sv("not counted")), 0);
  EXPECT_EQ(env_count(env::stack_total), 6);
  EXPECT_EQ(env_count(40), 0);
}

TEST_F(EnvironmentStoreTest, DeleteMovesLaterEntriesDown) {
  for (const char* text : {"a", "b", "c"}) ASSERT_EQ(env_push(4, sv(text)), 0);
  ASSERT_EQ(env_push(5, sv("next group")), 0);
  ASSERT_EQ(env_delete(4, 1), 0);
  EXPECT_EQ(env_count(4), 2);
  EXPECT_EQ(str(env_read(4, 0)), "a");
  EXPECT_EQ(str(env_read(4, 1)), "c");
  EXPECT_EQ(str(env_read(5, 0)), "next group");
  EXPECT_EQ(env_delete(7, 0), 0);  // empty group: nothing happens
  EXPECT_EQ(env_count(7), 0);
  // Beyond the end: the group is first extended to e + 1 entries, then loses one.
  ASSERT_EQ(env_delete(4, 4), 0);
  // Two entries grow to five and one is removed, which leaves 4. Group 5 still has its single
  // entry, so the store holds 5.
  EXPECT_EQ(env_count(4), 4);
  EXPECT_EQ(env_entries_in_use(), 5);
}

TEST_F(EnvironmentStoreTest, TakeCopiesTheTopThenPops) {
  ASSERT_EQ(env_push(37, sv("first")), 0);
  ASSERT_EQ(env_push(37, sv("second")), 0);
  // Group 37 is a queue, so the oldest entry is taken. Three pushes less one take leave 2 entries.
  StringValue taken = env_take(37);
  ASSERT_EQ(env_push(37, sv("third")), 0);  // the copy survives changes of the store
  EXPECT_EQ(str(taken), "first");
  EXPECT_EQ(env_count(37), 2);
  EXPECT_EQ(str(env_take(33)), "");  // empty group
}

TEST_F(EnvironmentStoreTest, PopToLeavesAtMostN) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(env_push(31, sv("x")), 0);
  ASSERT_EQ(env_pop_to(31, 2), 0);
  EXPECT_EQ(env_count(31), 2);
  // A limit above the current count changes nothing; unlike a write past the end, it never adds
  // empty entries.
  ASSERT_EQ(env_pop_to(31, 7), 0);
  EXPECT_EQ(env_count(31), 2);
}

TEST_F(EnvironmentStoreTest, SourceInsideTheStoreIsCopiedFirst) {
  ASSERT_EQ(env_write(0, 0, sv("abcdef")), 0);
  ASSERT_EQ(env_write(0, 1, sv("tail")), 0);
  // Write part of entry (0, 1) over entry (0, 0): the texts move while being copied.
  ASSERT_EQ(env_write(0, 0, env_read(0, 1)), 0);
  // env_read hands out a view into the store, so the source here lies in the very text area being
  // rearranged. Bytes 1 and 2 of "tail" give "ai"; reading them only after the move could pick up
  // other bytes.
  ASSERT_EQ(env_write(0, 1, string_value_slice(env_read(0, 0), 1, 2)), 0);
  EXPECT_EQ(str(env_read(0, 0)), "tail");
  EXPECT_EQ(str(env_read(0, 1)), "ai");
  // The temporary copy of the source has been given back by now.
  EXPECT_EQ(work_stack_mark(), mark_);
}

// Two codes are involved: the caller gets the code carried by the error value, 164, while the
// error record holds 156 from the string assignment. The refused write does not create the entry
// either.
TEST_F(EnvironmentStoreTest, ErrorValueIsRefusedWithItsCode) {
  EXPECT_EQ(env_write(0, 0, string_value_error(164)), 164);
  EXPECT_EQ(env_count(0), 0);
  EXPECT_EQ(error_code(), 156);
  EXPECT_EQ(error_origin(), origin::string_assign);
}

TEST_F(EnvironmentStoreTest, BadAddressGives159WithItsOrigin) {
  EXPECT_EQ(env_write(39, 0, sv("x")), 159);
  EXPECT_EQ(error_code(), 159);
  EXPECT_EQ(error_origin(), origin::dyn_strings);
  EXPECT_EQ(env_write(0, 2048, sv("x")), 159);
  // Adding 1 to this entry number would wrap to 0 in 16 bits, so it has to be refused before any
  // count is worked out from it.
  EXPECT_EQ(env_write(0, 0xFFFF, sv("x")), 159);
  EXPECT_EQ(env_entries_in_use(), 0);
}

TEST_F(EnvironmentStoreTest, EntryLimitIsRefusedAndLeavesTheStore) {
  ASSERT_EQ(env_write(10, 2046, sv("last")), 0);  // 2,047 entries: the most that fit
  EXPECT_EQ(env_entries_in_use(), 2047);
  // The limit applies to all groups together: group 11 is empty, but its first entry would be
  // number 2,048. The caller gets 159, as for a bad address, yet the record shows 156 and another
  // origin.
  EXPECT_EQ(env_push(11, sv("one more")), 159);
  EXPECT_EQ(env_entries_in_use(), 2047);
  EXPECT_EQ(env_count(11), 0);
  EXPECT_EQ(error_code(), 156);
  EXPECT_EQ(error_origin(), origin::string_assign);
  ASSERT_EQ(env_write(10, 0, sv("rewriting existing entries still works")), 0);
  EXPECT_EQ(str(env_read(10, 2046)), "last");
}

TEST_F(EnvironmentStoreTest, TextLimitIsRefusedAndLeavesTheStore) {
  std::string big(30000, 'a');
  ASSERT_EQ(env_write(1, 0, sv(big)), 0);
  // 30,000 and 31,360 bytes make 61,360. One more byte would reach the capacity of 61,361 and is
  // refused, so the texts can use at most one byte less than the capacity.
  std::string rest(env::text_capacity - 30000 - 1, 'b');  // one byte short of the area
  ASSERT_EQ(env_write(2, 0, sv(rest)), 0);
  EXPECT_EQ(env_write(3, 0, sv("c")), 159);
  // Replacing a text by one a single byte longer is refused as well, and the old text must survive
  // the attempt.
  EXPECT_EQ(env_write(1, 0, sv(big + "x")), 159);
  EXPECT_EQ(str(env_read(1, 0)), big);
  ASSERT_EQ(env_write(1, 0, sv("small")), 0);  // shrinking frees the room
  EXPECT_EQ(env_write(3, 0, sv("c")), 0);
  EXPECT_EQ(str(env_read(2, 0)), rest);
}

TEST_F(EnvironmentStoreTest, StoreWithoutItsBlockReadsEmptyAndRefusesWrites) {
  ASSERT_EQ(env_write(0, 0, sv("x")), 0);
  env_free();
  EXPECT_FALSE(env_ready());
  EXPECT_EQ(env_read(0, 0).length, 0);
  // Without a block only writes report a failure; counts give 0 and pops succeed with nothing to
  // do.
  EXPECT_NE(env_write(0, 0, sv("x")), 0);
  EXPECT_EQ(env_count(0), 0);
  EXPECT_EQ(env_pop(0), 0);
  // A pool shut down behind the store's back leaves no dangling block.
  ASSERT_EQ(env_init(), 0);
  ASSERT_EQ(env_write(0, 0, sv("x")), 0);
  pool_shutdown(true);
  EXPECT_EQ(env_read(0, 0).length, 0);
  EXPECT_EQ(env_block(), nullptr);
  ASSERT_EQ(pool_init(), 0);
  ASSERT_EQ(env_init(), 0);
  // The old mark belonged to the work stack that went with the old pool, so the fixture needs a
  // new one.
  mark_ = work_stack_mark();
}

TEST_F(EnvironmentStoreTest, InitStartsAFreshStore) {
  ASSERT_EQ(env_write(0, 0, sv("x")), 0);
  ASSERT_EQ(env_init(), 0);
  EXPECT_EQ(env_count(0), 0);
  // The second env_init has to release the first store's block, or four blocks would be live here.
  EXPECT_EQ(pool_live_blocks(), 3);  // the work stack's two blocks and the store
}

// Random writes (same length, longer, shorter, past the end), pushes, pops, cuts and deletes over a few
// groups, read back after every step against a plain model of the groups: each group's texts
// stay right whatever changes before or after it.
TEST_F(EnvironmentStoreTest, RandomChangesReadBackAsAModel) {
  std::vector<std::vector<std::string>> model(env::group_count);
  std::mt19937 random(14);
  // The choice mixes plain groups, stacks and queues, with 12 next to 13 and 37 next to 38, so
  // that changes also meet directly at a group boundary.
  const std::uint16_t groups[] = {0, 3, 12, 13, 30, 35, 37, 38};
  for (int step = 0; step < 3000; ++step) {
    const std::uint16_t group = groups[random() % 8];
    std::vector<std::string>& entries = model[group];
    const std::string text(random() % 12, static_cast<char>('a' + step % 26));
    switch (random() % 5) {
      case 0: {  // write an existing entry or one up to two past the end
        const std::uint16_t entry = static_cast<std::uint16_t>(random() % (entries.size() + 3));
        ASSERT_EQ(env_write(group, entry, sv(text)), 0);
        // With 2 entries and entry 4 chosen, the model grows to 5 and entries 2 and 3 become
        // empty, just as the store fills its gap.
        if (entry >= entries.size()) entries.resize(entry + 1u);
        entries[entry] = text;
        break;
      }
      case 1:
        ASSERT_EQ(env_push(group, sv(text)), 0);
        entries.push_back(text);
        break;
      case 2:
        if (entries.empty()) break;
        ASSERT_EQ(env_pop(group), 0);
        entries.erase(group >= env::first_queue_group ? entries.begin() : entries.end() - 1);
        break;
      case 3: {  // cut back to at most n entries: a stack loses its last ones, a queue its first
        const std::size_t n = random() % (entries.size() + 2);
        ASSERT_EQ(env_pop_to(group, static_cast<std::uint16_t>(n)), 0);
        if (entries.size() > n) {
          if (group >= env::first_queue_group) {
            // A queue of 5 cut to 2 drops its first three, the oldest; a stack would drop its last
            // three.
            entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - n));
          } else {
            entries.resize(n);
          }
        }
        break;
      }
      default: {
        if (entries.empty()) break;
        const std::uint16_t entry = static_cast<std::uint16_t>(random() % entries.size());
        ASSERT_EQ(env_delete(group, entry), 0);
        entries.erase(entries.begin() + entry);
        break;
      }
    }
    // No other group is ever written, so the totals over these eight must equal those of the whole
    // store. Leaked text bytes would show here even when each text still reads correctly.
    std::size_t bytes = 0, used = 0;
    for (std::uint16_t g : groups) {
      for (const std::string& e : model[g]) bytes += e.size();
      used += model[g].size();
      ASSERT_EQ(env_count(g), model[g].size()) << "step " << step << " group " << g;
      for (std::uint16_t e = 0; e < model[g].size(); ++e) {
        ASSERT_EQ(str(env_read(g, e)), model[g][e]) << "step " << step << " group " << g << " entry " << e;
      }
    }
    ASSERT_EQ(env_text_bytes_in_use(), bytes) << "step " << step;
    ASSERT_EQ(env_entries_in_use(), used) << "step " << step;
  }
}

// Names map to plain numbers, and several names may share one, such as "docpath" and "docroot".
// Letter case does not matter, as "FILELN" shows. An unknown name, an empty name and an error
// value all give 0xFFFF.
TEST_F(EnvironmentStoreTest, NameTableNumbers) {
  const struct {
    const char* name;
    std::uint16_t number;
  } cases[] = {{"envron", 0}, {"lang", 0},      {"cmdline", 1},     {"apname", 2},   {"apdesc", 3},
               {"langmodule", 4}, {"docpath", 5}, {"docroot", 5},  {"helppath", 7}, {"funclist", 8},
               {"butlabels", 9}, {"maskparms", 10}, {"aux", 31},   {"scrbuf", 32},  {"fsel", 33},
               {"wret", 34},   {"fnparm", 35},  {"usrfil", 36},    {"fileln", 37},  {"usrfif", 38},
               {"envvar", 9},  {"maincond", 1}, {"pdfhead", 3},    {"dialog", 7},   {"datem", 100},
               {"datey", 10000}, {"top", 36},   {"next", 16},      {"previous", 20}, {"bottom", 32},
               {"noprint", 0x2000}, {"iscgi", 0x4000}, {"FILELN", 37}, {"nothing", 0xFFFF}, {"", 0xFFFF}};
  for (const auto& c : cases) EXPECT_EQ(env_name_number(sv(c.name)), c.number) << c.name;
  EXPECT_EQ(env_name_number(string_value_error(163)), 0xFFFF);
}
}  // namespace
