// The shop's article maintenance (block 2 of TPMAIN, as the till opens it from its administration
// menu): an article found by its code, its price changed and saved, another's name changed without
// touching its price, and the changes in the data file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/data/file_set.h"
#include "tests/mant/maintenance_fixture.h"

namespace {

class ShopArticles : public MaintenanceScreen {
 protected:
  void BringUp() override {
    MantScreenTest::BringUp();
    if (HasFatalFailure()) return;
    const std::filesystem::path shop = std::filesystem::path(TALLYRA_SOURCE_DIR) / "shop";
    for (const char* name : {"TPMAIN.PPN", "TPMAIN.PAN", "TPRELUP.DAT"}) {
      std::ifstream in(shop / name, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      write(name, text.str());
    }
    std::ifstream in(shop / "TPDICC.DAT", std::ios::binary);
    std::stringstream dictionary;
    dictionary << in.rdbuf();
    Dictionary(dictionary.str());
    // Two articles: a page header "01" and an apple of that page (CODIGO 6, REFERENCIA 30, PRECIO 10,
    // IVA 5, BARRAS 13, UNIDADES 8, VENDIDO 10, STOCK 8).
    ASSERT_LT(data_file_open(1, 0), 128);
    for (const char* fields : {"01", "0101"}) {
      clear_record(1, 0);
      ASSERT_EQ(write_field(1, 1, sv(fields)), 0);
      ASSERT_EQ(write_field(1, 2, sv(std::string(fields) == "01" ? "Fruta" : "Manzana")), 0);
      ASSERT_EQ(write_field(1, 3, sv("1.5")), 0);
      ASSERT_EQ(data_file_insert(1), 0);
    }
    ASSERT_EQ(data_file_close(1), 0);
    StackMark mark = work_stack_mark();
    ASSERT_LT(select_file_set(sv("articulos;0")), 128);  // the till's file set holds the articles
    work_stack_release(mark);
  }
};

TEST_F(ShopArticles, ThePriceOfAnArticleIsChangedAndSaved) {
  std::string title, name;
  ui_driver_call([](void* p) {
    char text[200] = {};
    ui_get_text(ui_get_active(), text, sizeof text);
    *static_cast<std::string*>(p) = text;
  }, &title);
  Search("0101");
  Read(2001, &name);
  ui_driver_key(vk::tab, 0);  // to the price
  ui_driver_type("2.25");
  ui_driver_click_id(kSave);
  Search("01");
  ui_driver_type("Frutas");
  ui_driver_key(vk::tab, 0);  // through the price: shown with its decimals, its value stays 1.5
  ui_driver_key(vk::tab, 0);
  ui_driver_click_id(kSave);
  ui_driver_screenshot(screenshot_path("maintenance_shop_articles.png").c_str());
  ui_driver_close_active();
  StackMark mark = work_stack_mark();
  EXPECT_EQ(open_maintenance_window(sv("TPMAIN,2,80,23,1,8"), 102, 0), 0);
  work_stack_release(mark);
  EXPECT_STREQ(ui_driver_failure(), "");
  EXPECT_EQ(ui_driver_pending(), 0);
  Collect();
  EXPECT_NE(title.find("Mantenimiento de Articulos"), std::string::npos) << title;
  EXPECT_EQ(name, "Manzana");
  data_files_close_all();
  const ToolRun exported = run_tool({"export", "--app", folder_, "articulos"}, folder_);
  EXPECT_NE(exported.out.find("0101,Manzana,2.25,"), std::string::npos) << exported.out << exported.err;
  EXPECT_NE(exported.out.find("01,Frutas,1.50,"), std::string::npos) << exported.out;
}

}  // namespace
