// The administrator password kept as a hash, and the English message file.
#include <gtest/gtest.h>

#include <string>

#include "pos/pos_entry.h"
#include "runtime/core/memory_pool.h"
#include "tests/support/runtime_fixture.h"
#include "tests/tools/tool_run.h"

namespace {
class TillPassword : public RuntimeFixture {
 protected:
  TillPassword() {
    started_stack_kib_ = 512;
    folder_tag_ = "tallyra-password";
    enter_folder_ = true;
  }
  void SetUp() override {
    RuntimeFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(std::system(("cp -R '" TALLYRA_SOURCE_DIR "/shop/.' '" + folder_ + "/'").c_str()), 0);
    ToolRun run = run_tool({"import", "--app", folder_, "articulos", folder_ + "/demo_articles.csv"}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  int Till(const std::string& script, std::string* err) {
    write("steps.script", script);
    std::string program = folder_ + "/tallyra";
    const char* argv[] = {program.c_str(), "--headless", "--script", "steps.script"};
    testing::internal::CaptureStderr();
    int code = pos_main(4, argv);
    *err = testing::internal::GetCapturedStderr();
    return code;
  }
};

TEST_F(TillPassword, AClearPasswordWorksOnceAndIsRewrittenAsItsHash) {
  // A stored password that ends in a blank accepts the same password typed without it.
  write("TPCLCUSR.DAT", "NOM$='Tienda';PSW$='clave1 ';WPR$=''\r\n");
  std::string err;
  ASSERT_EQ(Till("click \"adm\"\ntype clave1\nkey Enter\nwait \"Menu de Administracion\"\nclick \"Cancelar\"\n", &err), 0)
      << err;
  std::string stored = read("TPCLCUSR.DAT");
  EXPECT_NE(stored.find("PSW$='$argon2id$"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("clave1"), std::string::npos) << "no clear password is left: " << stored;
  EXPECT_NE(stored.find("NOM$='Tienda'"), std::string::npos) << "the other settings stay: " << stored;
  // The hash keeps working, and a wrong password is refused.
  ASSERT_EQ(Till("click \"adm\"\ntype clave2\nkey Enter\nwait \"Alerta de Mensaje Fatal\"\nkey Enter\n"
                 "click \"adm\"\ntype clave1\nkey Enter\nwait \"Menu de Administracion\"\nclick \"Cancelar\"\n",
                 &err),
            0)
      << err;
  // A configuration saved with the password field left empty keeps the current password.
  ASSERT_EQ(Till("click \"adm\"\ntype clave1\nkey Enter\nwait \"Menu de Administracion\"\n"
                 "click \"Configuracion Usuario\"\nwait \"Configuacion TPV\"\n"
                 "expect #2004 \"\"\nclick #3100\n",
                 &err),
            0)
      << err;
  std::string saved = read("TPCLCUSR.DAT");
  EXPECT_NE(saved.find(stored.substr(stored.find("PSW$="), 30)), std::string::npos) << saved;
}

TEST_F(TillPassword, TheEnglishMessageFileCoversTheTillsMessagesToo) {
  std::string english = read("lang/QZ_LANG_EN.MSJ");
  ASSERT_FALSE(english.empty());
  write("QZ_LANG_EN.MSJ", english);
  std::string err;
  ASSERT_EQ(Till("click \"OFF\"\nwait \"Request for Information\"\nscreenshot english.png\nkey Enter\n"
                 "wait \"Request for Information\"\nkey Enter\n",
                 &err),
            0)
      << err;
  EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
  ASSERT_EQ(Till("click \"adm\"\nwait \"Administration Menu\"\nclick \"Cancel\"\n", &err), 0) << err;
  // The total is shown through its money mask with the language's decimal separator.
  ASSERT_EQ(Till("click \"Barra de pan\"\nexpect #2000 \"1.10\"\nclick \"3\"\nclick \"Baguette\"\n"
                 "expect #2000 \"5.00\"\n",
                 &err),
            0)
      << err;
}
}  // namespace
