// A whole shop day on the shipped shop in a temporary folder, in-process with the test driver:
// first start without articles, administration without and with a password, the pages rebuilt
// with their VAT, selling by touch, bar code, price pop-up and refund, line walking and deletion,
// "prn" with the seller, "cta" with the drawer code, "C" cancelling the last ticket, a cash
// closing and a period closing. The printed bytes, the register log and the data files are
// checked after each part. The same day runs twice: on the files on disk, and with the data files
// on a private PostgreSQL server (the settings in the process environment, which the till and the
// tools it runs read).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/core/memory_pool.h"
#include "tests/pos/shop_folder.h"
#include "tests/pos/till_in_process.h"
#include "tests/support/private_postgres.h"
#include "tests/support/runtime_fixture.h"
#include "tests/tools/tool_run.h"

namespace {
const std::string kDrawer("\x1b\x70\x00\x19\xfa", 5);
const std::string kCut("\x1d\x56\x42\x00", 4);

constexpr const char* kDatabaseSettings[] = {"DATABASE_HOST", "DATABASE_DBNAME", "DATABASE_USER", "DATABASE_PASSW"};

// The parameter: whether the data files live on the server.
class ShopDay : public ShopFolderTest, public testing::WithParamInterface<bool> {
 protected:
  ShopDay() : ShopFolderTest("tallyra-day", false) {}
  void SetUp() override {
    ShopFolderTest::SetUp();
    if (HasFatalFailure() || !GetParam()) return;
    if (!std::filesystem::exists(std::string(PrivatePostgres::kBin) + "/postgres"))
      GTEST_SKIP() << "the PostgreSQL server is not installed";
    server_ = std::make_unique<PrivatePostgres>();
    ASSERT_TRUE(server_->start()) << server_->why();
    ASSERT_TRUE(server_->create_database("shop"));
    unsetenv("PGPASSFILE");
    setenv("DATABASE_HOST", server_->host().c_str(), 1);
    setenv("DATABASE_DBNAME", "shop", 1);
    setenv("DATABASE_USER", server_->user().c_str(), 1);
    setenv("DATABASE_PASSW", server_->password().c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : kDatabaseSettings) unsetenv(name);
    server_.reset();
    ShopFolderTest::TearDown();
  }
  std::unique_ptr<PrivatePostgres> server_;
  void Till(const std::string& script) {
    std::string err;
    int code = run_till_script(folder_, script, &err);
    ASSERT_EQ(code, 0) << err;
    ASSERT_FALSE(pool_is_initialised());
    ASSERT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0") << "each run ends cleanly";
  }
  std::string Export(const char* file) {
    ToolRun run = run_tool({"export", "--app", folder_, file}, folder_);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string rows;
    for (char c : run.out)
      if (c != '\r') rows += c;
    return rows;
  }
  void Import(const std::string& csv) {
    write("more.csv", csv);
    ToolRun run = run_tool({"import", "--app", folder_, "articulos", folder_ + "/more.csv"}, folder_);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  std::string Article(const std::string& code) {
    std::string all = Export("articulos");
    std::string::size_type at = all.find("\n" + code + ",");
    return at == std::string::npos ? "" : all.substr(at + 1, all.find('\n', at + 1) - at - 1);
  }
  // What was printed since the last call (the shop without a printer appends to ticket.txt).
  std::string Printed() {
    std::string all = read("ticket.txt");
    std::string fresh = all.substr(std::min(printed_, all.size()));
    printed_ = all.size();
    return fresh;
  }
  std::size_t printed_ = 0;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_P(ShopDay, FromTheFirstStartToThePeriodClosing) {
  // First start: no articles, the welcome message, the menu without a password.
  ASSERT_NO_FATAL_FAILURE(Till("wait \"Solicitud de Información\"\nscreenshot day-welcome.png\nkey Enter\n"
                               "click \"adm\"\nwait \"Menu de Administracion\"\nscreenshot till-admin-menu.png\n"
                               "click \"Mantenimiento de Articulos (Botones)\"\n"
                               // A page and three articles, field by field; Enter on the last field stores.
                               "click #3001\ntype 01\nkey Tab\ntype Panaderia/#6\nkey Tab\ntype 0\nkey Tab\ntype 4\n"
                               "key Tab\nkey Tab\nkey Tab\nkey Tab\ntype 0\nkey Enter\n"
                               "click #3001\ntype 0101\nkey Tab\ntype Barra de pan\nkey Tab\ntype 1.10\nkey Tab\ntype 4\n"
                               "key Tab\ntype 8410000000011\nkey Tab\nkey Tab\nkey Tab\ntype 200\nkey Enter\n"
                               "click #3001\ntype 0102\nkey Tab\ntype Pan al peso\nkey Tab\ntype 0\nkey Tab\ntype 4\n"
                               "key Tab\nkey Tab\nkey Tab\nkey Tab\ntype 0\nkey Enter\n"
                               "click #3001\ntype 0103\nkey Tab\ntype Pan especial\nkey Tab\ntype 2\nkey Tab\ntype 21\n"
                               "key Tab\ntype 8410000000028\nkey Tab\nkey Tab\nkey Tab\ntype 10\n"
                               "screenshot till-article-maintenance.png\nkey Enter\nclose\n"
                               // Back on the till the pages are rebuilt: the page's VAT reaches its articles.
                               "expect #3652 \"Pan especial\"\n"
                               "click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Configuracion Usuario\"\n"
                               "wait \"Configuacion TPV\"\nscreenshot till-configuration.png\n"
                               "key Tab\nkey Tab\nkey Tab\nkey Tab\ntype  caja7 \nkey Tab\nkey Enter\n"));
  std::string user = read("TPCLCUSR.DAT");
  EXPECT_TRUE(has(user, "PSW$='$argon2id$")) << user;
  EXPECT_FALSE(has(user, "caja7")) << "the password is never stored in the clear";
  EXPECT_TRUE(has(user, "NOM$='Tallyra Demo Shop'")) << user;

  EXPECT_TRUE(has(Article("0103"), "0103,Pan especial,2.00,4,")) << "the page's VAT: " << Article("0103");
  EXPECT_TRUE(has(Article("0101"), "0101,Barra de pan,1.10,4,8410000000011,,,200")) << Article("0101");
  // The refund article comes with a price list imported as a shop brings its own in.
  ASSERT_NO_FATAL_FAILURE(Import("CODIGO,REFERENCIA,PRECIO,IVA\n02,Varios/#9,0,0\n0201,Abono,-1,21\n"));

  // Administration with the password: a wrong one is refused, the right one (typed without the
  // blanks it was entered with) opens the menu.
  ASSERT_NO_FATAL_FAILURE(Till("click \"adm\"\ntype caja8\nkey Enter\nwait \"Alerta de Mensaje Fatal\"\nkey Enter\n"
                               "click \"adm\"\ntype caja7\nkey Enter\nwait \"Menu de Administracion\"\n"
                               "click \"Cancelar\"\nexpect #3652 \"Pan especial\"\n"));
  EXPECT_TRUE(has(Article("0103"), "0103,Pan especial,2.00,4,")) << "the page's VAT: " << Article("0103");
  EXPECT_TRUE(has(Article("0101"), "0101,Barra de pan,1.10,4,")) << "an article that agrees is left alone";

  // Selling: touch, bar code, the price pop-up, a refund, line walking and deletion, prn for a seller.
  ASSERT_NO_FATAL_FAILURE(Till("click \"2\"\nclick \"Barra de pan\"\n"
                               "scan 8410000000028\n"
                               "click \"Pan al peso\"\nwait \"Captura de Precio\"\n"
                               "click \"3\"\nclick \".\"\nclick \"5\"\nclick \"0\"\nclick \"Ok\"\n"
                               "click \"pg+\"\nclick \"Abono\"\nwait \"Importe de Abono\"\n"
                               "click \"1\"\nclick \".\"\nclick \"Ok\"\n"
                               "expect #2000 \"6,70\"\n"
                               "click \" <<\"\nclick \" <<\"\nexpect #2002 \"Pan especial\"\n"
                               "click \"nul\"\nexpect #2000 \"4,70\"\nexpect #2002 \"Pan al peso\"\n"
                               "click \" >>\"\nexpect #2002 \"Abono\"\n"
                               "screenshot day-ticket.png\n"
                               "click \"prn\"\nwait \"Atendido por\"\nkey Down\nkey Down\nkey Enter\n"
                               "expect #2000 \"\"\n"
                               "click \"pg-\"\nclick \"Barra de pan\"\nclick \"cta\"\n"
                               "click \"Barra de pan\"\nclick \"cta\"\n"
                               "click \"C\"\nwait \"Solicitud de Información\"\nkey Enter\n"));
  std::string ticket = Printed();
  // The printed ticket rendered as text, beside the screenshots.
  std::ofstream(TALLYRA_BINARY_DIR "/screenshots/till-printed-ticket.txt", std::ios::binary) << ticket;
  EXPECT_TRUE(has(ticket, "Tallyra Demo Shop")) << ticket;
  EXPECT_TRUE(has(ticket, "Ticket:      1 ")) << ticket;
  EXPECT_TRUE(has(ticket, "Atendido por: Luis")) << ticket;
  EXPECT_TRUE(has(ticket, "Barra de pan          2    1,10     2,20\r\n")) << ticket;
  EXPECT_TRUE(has(ticket, "Pan al peso           1    3,50     3,50\r\n")) << ticket;
  EXPECT_TRUE(has(ticket, "Abono                 1   -1,00    -1,00\r\n")) << ticket;
  EXPECT_FALSE(has(ticket, "Pan especial")) << "the deleted line is not printed";
  EXPECT_TRUE(has(ticket, "TOTAL EUR                            4,70\r\n")) << ticket;
  EXPECT_TRUE(has(ticket, kCut + kDrawer + kDrawer))
      << "the cut, then the drawer code of each cta: " << ticket.substr(ticket.size() > 40 ? ticket.size() - 40 : 0);
  std::string tickets = Export("tickets");
  EXPECT_TRUE(has(tickets, "\n1,,")) << tickets;
  EXPECT_TRUE(has(tickets, "\n2,,")) << tickets;
  EXPECT_FALSE(has(tickets, "\n3,")) << "the last ticket was cancelled: " << tickets;
  std::string log = read("tpregistry.log");
  EXPECT_TRUE(has(log, "Ticket      1 ")) << log;
  EXPECT_TRUE(has(log, "Ticket      3 ")) << "the register keeps every closed ticket: " << log;
  EXPECT_TRUE(has(Article("0101"), ",3,3.3,197")) << "2 + 1 sold, the cancelled one given back: " << Article("0101");

  // Cash closing: the summary, the ticket file emptied, the numbers start again at 1, the history.
  ASSERT_NO_FATAL_FAILURE(Till("click \"adm\"\ntype caja7\nkey Enter\nwait \"Menu de Administracion\"\n"
                               "click \"Cierre Caja\"\nwait \"Solicitud de Información\"\nkey Enter\n"
                               "wait \"Solicitud de Información\"\nkey Enter\n"
                               "click \"Barra de pan\"\nclick \"cta\"\n"));
  std::string closing = Printed();
  EXPECT_TRUE(has(closing, "Resumen de caja")) << closing;
  EXPECT_TRUE(has(closing, "0101   Barra de pan           3      3,30\r\n")) << closing;
  EXPECT_TRUE(has(closing, "Historial de cierres de caja")) << closing;
  EXPECT_TRUE(has(closing, " C      2 ")) << "one closing of two tickets: " << closing;
  tickets = Export("tickets");
  EXPECT_TRUE(has(tickets, "\n1,1,")) << "numbering starts again: " << tickets;
  EXPECT_FALSE(has(tickets, "\n2,")) << tickets;
  EXPECT_EQ(Export("caja").find('\n'), Export("caja").size() - 1) << "the history was cleared: " << Export("caja");
  EXPECT_TRUE(has(Article("0101"), ",1,1.1,196")) << "counters reset, then one sold: " << Article("0101");

  // Period closing: the register is printed with its footer and deleted.
  ASSERT_NO_FATAL_FAILURE(Till("click \"adm\"\ntype caja7\nkey Enter\nwait \"Menu de Administracion\"\n"
                               "click \"Cierre Periodo\"\nwait \"Solicitud de Información\"\nkey Enter\n"
                               "wait \"Solicitud de Información\"\nkey Enter\n"
                               "wait \"Solicitud de Información\"\nkey Enter\n"));
  std::string period = Printed();
  EXPECT_TRUE(has(period, "Resumen de periodo")) << period;
  EXPECT_TRUE(has(period, "Ticket      1 ")) << "the register printed: " << period;
  EXPECT_TRUE(has(period, "==== Cierre de periodo")) << period;
  EXPECT_EQ(read("tpregistry.log"), "") << "the register was deleted";
  EXPECT_FALSE(has(Export("tickets"), "\n1,")) << "the period closing empties the tickets too";
}

INSTANTIATE_TEST_SUITE_P(DataFiles, ShopDay, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "OnTheServer" : "OnDisk"; });
}  // namespace
