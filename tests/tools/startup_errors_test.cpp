// What tallyra-tool says when the application does not start or a data file cannot be used: the
// folder as the user wrote it, the dictionary line at fault, a read-only file told from a
// missing one, a cut data file blamed on itself.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/tools/tool_app.h"

namespace {

class StartupErrors : public ToolApp {};

TEST_F(StartupErrors, FoldersAreShownAsTheUserWroteThem) {
  const ToolRun eval = run_tool({"eval", "--app", "/nonexistent", "1"}, elsewhere.path);
  EXPECT_EQ(eval.status, 1);
  EXPECT_NE(eval.err.find("/nonexistent"), std::string::npos) << eval.err;
  EXPECT_EQ(eval.err.find('\\'), std::string::npos) << eval.err;
  TempFolder empty("tallyra-no-shop");
  const ToolRun exported = run_tool({"export", "--app", empty.path, "articulos"}, elsewhere.path);
  EXPECT_EQ(exported.status, 1);
  EXPECT_NE(exported.err.find("TPDICC.DAT [" + empty.path), std::string::npos) << exported.err;
  EXPECT_EQ(exported.err.find('\\'), std::string::npos) << exported.err;
}

TEST_F(StartupErrors, ABadDictionaryNamesItsFileAndLine) {
  write("TPDICC.DAT", std::string(kToolArticleDictionary) + "35 KEY <0001004>\r\n");
  // The tool's own line says it, not only the start-up's message.
  const ToolRun exported = tool({"export", "articulos"});
  EXPECT_EQ(exported.status, 1);
  EXPECT_NE(exported.err.find("the runtime does not start: code 163: Error de Datos(DataFile): TPDICC.DAT:8"),
            std::string::npos)
      << exported.err;
  const ToolRun eval = tool({"eval", "1"});
  EXPECT_EQ(eval.status, 1);
  EXPECT_EQ(eval.out, "E 163\tError de Datos(DataFile): TPDICC.DAT:8\n");
}

TEST_F(StartupErrors, AReadOnlyDataFileIsNotAMissingOne) {
  write("in.csv", articles_csv(3));
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  // Root writes past file modes: a read-only bind mount of the file itself stops even root.
  const std::string data = os("articulos.FD");
  bool mounted = false;
  if (geteuid() == 0) {
    mounted = mount(data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted && mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      umount2(data.c_str(), MNT_DETACH);
      mounted = false;
    }
    if (!mounted) GTEST_SKIP() << "no read-only bind mount";
  } else {
    ASSERT_EQ(chmod(data.c_str(), 0444), 0);
  }
  write("more.csv", "CODE,NAME\nZ1,late\n");
  const ToolRun run = tool({"import", "articulos", os("more.csv")});
  if (mounted) umount2(data.c_str(), MNT_DETACH);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("Fichero no encontrado"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Permiso denegado"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("articulos.FD"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("may not be written"), std::string::npos) << run.err;
  EXPECT_FALSE(exists("articulos.lock")) << "a refused open leaves no lock behind";
}

TEST_F(StartupErrors, ADataFileCutInsideARecordIsBlamedOnItself) {
  write("in.csv", articles_csv(3));
  ASSERT_EQ(tool({"import", "articulos", os("in.csv")}).status, 0);
  const std::string records = read("articulos.FD");
  write("articulos.FD", records.substr(0, records.size() - 1));
  const ToolRun run = tool({"export", "articulos"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("articulos.FD"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("articulos.DIR"), std::string::npos) << run.err;
}

}  // namespace
