// Corrupt data files in-process, one case a row: the open refuses with 136 naming the file at
// fault and changes nothing; reorganisation then stores every whole live record again, keeps the
// old file when it held bytes that were no whole record, and refuses a file of another dictionary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/record_buffer.h"
#include "runtime/mant/reorganise.h"
#include "runtime/startup/error_detail.h"
#include "tests/mant/mant_fixture.h"

namespace {

constexpr std::uint16_t kItems = 1;
constexpr std::size_t kLength = 17;  // CODE 4, NAME 8, STOCK 5 N

std::string words(const std::vector<std::uint32_t>& values) {
  std::string bytes;
  for (std::uint32_t w : values) bytes.append(reinterpret_cast<const char*>(&w), 4);
  return bytes;
}

struct Corruption {
  const char* name;
  std::function<void(std::string* data, std::string* index)> damage;
  const char* blamed;      // what the refusal's detail names
  ResultCode reorganised;  // reorganise_file's result
  std::uint32_t live;      // live records afterwards (when reorganised)
  bool keeps_old;
};

class CorruptFiles : public MantTest {
 protected:
  void SetUp() override {
    MantTest::SetUp();
    DictionaryLoadState state{0, 0, 0, sv("")};
    for (const char* line :
         {"00**01ITEMS", "00       004 ACODE", "00       008 ANAME", "00       005 NSTOCK", "31<0001004>", "31<0005008>"}) {
      StackMark mark = work_stack_mark();
      ASSERT_EQ(dictionary_load_line(sv(line), &state), 0) << line;
      work_stack_release(mark);
    }
    dictionary_complete_keys();
    ASSERT_EQ(record_length(kItems), kLength);
  }
  void TearDown() override {
    data_files_close_all();
    dictionary_reset();
    MantTest::TearDown();
  }
  void Build(int n) {
    ASSERT_LT(data_file_open(kItems, 0), 128);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(clear_record(kItems, 0), 0);
      ASSERT_EQ(write_field(kItems, 1, sv("C" + std::to_string(i))), 0);
      ASSERT_EQ(write_field(kItems, 2, sv("name" + std::to_string(i))), 0);
      ASSERT_EQ(write_field(kItems, 3, sv(std::to_string(10 * i))), 0);
      ASSERT_LT(data_file_insert(kItems), 128);
    }
    ASSERT_EQ(data_file_close(kItems), 0);
  }
  // The codes of the live records in key order, each with its stock.
  std::string Rows() {
    std::string out;
    EXPECT_LT(data_file_open(kItems, open_flag::read_only), 128);
    for (ResultCode s = data_file_move(kItems, move_code::first); s == 0; s = data_file_move(kItems, move_code::next))
      out += str(record_buffer(kItems, 1)) + "|";
    data_file_close(kItems);
    return out;
  }
  static std::string Records(const std::string& data, std::size_t whole) {
    std::string out;
    for (std::size_t i = 0; i < whole; ++i) out += data.substr(i * kLength, kLength) + "|";
    return out;
  }
};

TEST_F(CorruptFiles, RefusedNamingTheFileAndReorganisedWithoutLosingALiveRecord) {
  ASSERT_NO_FATAL_FAILURE(Build(4));
  const std::string good_data = read("items.FD"), good_index = read("items.DIR");
  ASSERT_EQ(good_data.size(), 4 * kLength);
  // Another dictionary's records: 20 bytes, the stock where this one has names.
  std::string other;
  for (int i = 0; i < 6; ++i) other += "X" + std::to_string(i) + "  " + "  " + std::to_string(i) + "   " + "label" + std::to_string(i) + "     ";
  other.resize(6 * 20, ' ');
  const Corruption cases[] = {
      {"data file cut after three records", [](std::string* d, std::string*) { d->resize(3 * kLength); }, "items.FD",
       0, 3, false},
      {"index naming a record past the end",
       [](std::string*, std::string* x) { *x = words({0, 4, 0, 1, 2, 9, 0, 1, 2, 9}); }, "items.DIR", 0, 4, false},
      {"index of the wrong size", [](std::string*, std::string* x) { x->resize(x->size() - 6); }, "items.DIR", 0, 4,
       false},
      {"data file no whole number of records", [](std::string* d, std::string*) { d->resize(3 * kLength + 9); },
       "items.FD", 0, 3, true},
      {"data file of another dictionary",
       [&](std::string* d, std::string* x) {
         *d = other;
         *x = words({0, 6, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5});
       },
       "items.FD", rc::data_error, 0, false},
  };
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = good_data, index = good_index;
    c.damage(&data, &index);
    write("items.FD", data);
    write("items.DIR", index);
    std::remove(os("items.FD.old").c_str());
    error_detail_clear();
    // 136 for what a reorganisation repairs, 163 for records of another dictionary.
    EXPECT_EQ(data_file_open(kItems, 0), c.reorganised == 0 ? rc::read_error : rc::data_error);
    EXPECT_NE(std::string(sv_view(error_detail_text())).find(c.blamed), std::string::npos)
        << sv_view(error_detail_text());
    EXPECT_FALSE(data_file_is_open(kItems));
    EXPECT_EQ(read("items.FD"), data) << "nothing overwritten";
    EXPECT_EQ(read("items.DIR"), index);
    error_detail_clear();
    EXPECT_EQ(reorganise_file(kItems, nullptr, nullptr), c.reorganised);
    EXPECT_EQ(exists("items.FD.old"), c.keeps_old);
    EXPECT_EQ(reorganise_kept_copy().empty(), !c.keeps_old);
    if (c.keeps_old) {
      EXPECT_EQ(read("items.FD.old"), data);
    }
    if (c.reorganised != 0) {
      EXPECT_NE(std::string(sv_view(error_detail_text())).find(c.blamed), std::string::npos)
          << sv_view(error_detail_text());
      EXPECT_EQ(read("items.FD"), data) << "refused: the records stay as they were";
      EXPECT_EQ(read("items.DIR"), index);
      EXPECT_FALSE(exists("items.lock"));
      continue;
    }
    EXPECT_EQ(Rows(), Records(good_data, c.live)) << "every whole record, as it was";
  }
  error_detail_clear();
}

// A file with a few records whose number fields hold text (written by a program) is still
// reorganised: only a file most of whose records do not fit is taken for another dictionary's.
TEST_F(CorruptFiles, AFewOddNumberFieldsDoNotStopTheReorganisation) {
  ASSERT_NO_FATAL_FAILURE(Build(8));
  std::string data = read("items.FD");
  std::memcpy(&data[12], "abc  ", 5);
  write("items.FD", data);
  std::remove(os("items.DIR").c_str());
  EXPECT_EQ(reorganise_file(kItems, nullptr, nullptr), 0);
  EXPECT_EQ(Rows(), Records(data, 8));
}

}  // namespace
