// tallyra-tool on corrupt data files, one case a row: a data file cut short, an index naming
// records past the end, an index of the wrong size, a data file that is no whole number of the
// dictionary's records, a data file written by another dictionary. Each is refused naming the file
// at fault and left as it was; reorg repairs what it can without losing a live record, and refuses
// what it would destroy.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/tool_app.h"

namespace {

std::string words(const std::vector<std::uint32_t>& values) {
  std::string bytes;
  for (std::uint32_t w : values) bytes.append(reinterpret_cast<const char*>(&w), 4);
  return bytes;
}

// Records of another dictionary: 30 bytes each (a code, a name, three numbers).
std::string other_dictionary_records(int n) {
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    char record[64];
    std::snprintf(record, sizeof record, "B%-3dX%-9d%6d%5d     ", i, i, i, i);
    bytes.append(record, 30);
  }
  return bytes;
}

struct Corruption {
  const char* name;
  std::function<void(std::string* data, std::string* index)> damage;
  const char* blamed;            // the file the refusal names
  int reorg_status;              // 0 repaired, 1 refused
  const char* rows_after;        // the export after reorg (the codes), or "" when refused
  bool keeps_old;                // reorg keeps the old file as articulos.FD.old
};

class CorruptFiles : public ToolApp {};

TEST_F(CorruptFiles, EachIsRefusedNamingItsFileAndReorgRepairsWithoutLosingARecord) {
  write("in.csv", "CODE,NAME,STOCK\nA1,N1,1\nA2,N2,2\nA3,N3,3\nA4,N4,4\n");
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  const std::string good_data = read("articulos.FD"), good_index = read("articulos.DIR");
  ASSERT_EQ(good_data.size(), 4 * kToolArticleLength);
  const Corruption cases[] = {
      {"data file cut after three records", [](std::string* d, std::string*) { d->resize(3 * kToolArticleLength); },
       "articulos.FD", 0, "A1,A2,A3,", false},
      {"index naming a record past the end",
       [](std::string*, std::string* x) { *x = words({0, 4, 0, 1, 2, 7, 0, 1, 2, 7}); }, "articulos.DIR", 0,
       "A1,A2,A3,A4,", false},
      {"index of the wrong size", [](std::string*, std::string* x) { x->resize(x->size() - 4); }, "articulos.DIR", 0,
       "A1,A2,A3,A4,", false},
      {"data file cut inside its last record",
       [](std::string* d, std::string*) { d->resize(3 * kToolArticleLength + 5); }, "articulos.FD", 0, "A1,A2,A3,",
       true},
      {"data file of another dictionary",
       [](std::string* d, std::string* x) {
         *d = other_dictionary_records(5);
         *x = words({0, 5, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4});
       },
       "articulos.FD", 1, "", false},
  };
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = good_data, index = good_index;
    c.damage(&data, &index);
    write("articulos.FD", data);
    write("articulos.DIR", index);
    std::remove(os("articulos.FD.old").c_str());
    // Refused, naming the file; a write is refused too; nothing is touched.
    ToolRun exported = tool({"export", "articulos"});
    EXPECT_EQ(exported.status, 1) << exported.out;
    EXPECT_EQ(exported.out.find("CODE,"), std::string::npos);
    EXPECT_NE(exported.err.find(c.blamed), std::string::npos) << exported.err;
    EXPECT_NE(exported.err.find(c.reorg_status == 0 ? "tallyra-tool reorg articulos" : "do not fit the dictionary"),
              std::string::npos)
        << exported.err;
    write("more.csv", "CODE,NAME\nZ9,late\n");
    EXPECT_EQ(tool({"import", "articulos", os("more.csv")}).status, 1);
    EXPECT_EQ(read("articulos.FD"), data);
    EXPECT_EQ(read("articulos.DIR"), index);
    // Reorganised: every whole record is there again, or nothing changed.
    ToolRun reorg = tool({"reorg", "articulos"});
    EXPECT_EQ(reorg.status, c.reorg_status) << reorg.out << reorg.err;
    EXPECT_EQ(exists("articulos.FD.old"), c.keeps_old);
    if (c.keeps_old) {
      EXPECT_EQ(read("articulos.FD.old"), data) << "the cut record's bytes are kept";
      EXPECT_NE(reorg.out.find("articulos.FD.old"), std::string::npos) << reorg.out;
    }
    if (c.reorg_status != 0) {
      EXPECT_NE(reorg.err.find("articulos.FD"), std::string::npos) << reorg.err;
      EXPECT_NE(reorg.err.find("do not fit the dictionary"), std::string::npos) << reorg.err;
      EXPECT_EQ(read("articulos.FD"), data) << "refused: nothing overwritten";
      EXPECT_EQ(read("articulos.DIR"), index);
      EXPECT_FALSE(exists("articulos.lock"));
      continue;
    }
    exported = tool({"export", "articulos"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string codes;
    for (std::size_t at = exported.out.find("\r\n"); at != std::string::npos; at = exported.out.find("\r\n", at + 2))
      if (at + 2 < exported.out.size()) codes += exported.out.substr(at + 2, exported.out.find(',', at) - at - 2) + ",";
    EXPECT_EQ(codes, c.rows_after);
  }
}

}  // namespace
