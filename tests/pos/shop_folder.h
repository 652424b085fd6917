#pragma once
// The shipped shop in a test's folder, as ./run prepares a shop's working folder: shop/ copied in
// and its demo articles imported with tallyra-tool. ShopFolderTest is the base of the till tests
// that run the till in-process: the till's work-stack size and a fresh folder, current during the
// test, holding the shipped shop (with its articles when asked).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/runtime_fixture.h"
#include "tests/tools/tool_run.h"

// Copies shop/ into folder.
inline void copy_shipped_shop(const std::string& folder) {
  std::string copy = std::string("cp -R '") + TALLYRA_SOURCE_DIR + "/shop/.' '" + folder + "/'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
}

// Imports the shop's demo_articles.csv into "articulos".
inline void import_demo_articles(const std::string& folder) {
  ToolRun run = run_tool({"import", "--app", folder, "articulos", folder + "/demo_articles.csv"}, folder);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
}

class ShopFolderTest : public RuntimeFixture {
 protected:
  ShopFolderTest(const char* tag, bool with_articles) : with_articles_(with_articles) {
    started_stack_kib_ = 512;
    folder_tag_ = tag;
    enter_folder_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(copy_shipped_shop(folder_));
    if (with_articles_) {
      ASSERT_NO_FATAL_FAILURE(import_demo_articles(folder_));
    }
  }

 private:
  bool with_articles_;
};
