// Texts of result codes, answer letters and the message-box kinds.
#include <string>

#include "message_fixture.h"
#include "platform/ui/ui_constants.h"
#include "runtime/core/hook_table.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"
#include "runtime/startup/message_box.h"

namespace {

class ErrorReportTest : public MessageTest {};

// One lookup: the code, the detail set beforehand, and the expected text in a single-byte
// character set, where \xF3 is an accented o.
struct CodeCase {
  ResultCode code;
  const char* detail;
  std::string expected;
};

// The cases show how the detail takes part. Codes 121 and 126 give the detail when there is one
// and their own text otherwise, while 122 and 164 ignore it. The sampled codes from 1 to 120 share
// one text, and codes without a text give "Indefinido".
TEST_F(ErrorReportTest, CodeText) {
  const CodeCase cases[] = {
      {0, "", "Proceso Completado Satisfactoriamente"},
      {1, "", "Precauci\xF3n "},
      {57, "", "Precauci\xF3n "},
      {120, "", "Precauci\xF3n "},
      {121, "", "Indefinido"},
      {121, "Campo", "Campo"},
      {126, "X", "X"},
      {126, "", "Datos incorrectos"},
      {122, "X", "Cancelado por el usuario"},
      {127, "", "No hay datos"},
      {145, "", "OUTOFMEMORY"},
      {164, "F.DAT", "Fichero no encontrado"},
      {200, "", "Indefinido"},
      {0xFFFF, "", "Indefinido"},
  };
  for (const CodeCase& c : cases) {
    // Replaces the detail left by the previous case, also with an empty one, so the cases do not
    // depend on their order.
    report_error(0, sv(c.detail), 0);
    EXPECT_EQ(str(code_text(c.code)), c.expected) << c.code;
  }
}

// 0xFFFF is looked up through the error record. With nothing recorded it gives "Indefinido", as in
// the table of the previous test.
TEST_F(ErrorReportTest, CodeFFFFStandsForLastError) {
  record_error(1, origin::streams, rc::file_not_found, rc::file_not_found);
  EXPECT_EQ(str(code_text(0xFFFF)), "Fichero no encontrado");
  EXPECT_EQ(str(code_message(0xFFFF)), "Error Fichero no encontrado(Streams)");
}

TEST_F(ErrorReportTest, CodeMessage) {
  // No origin has been recorded and there is no detail, so neither brackets nor a colon appear.
  EXPECT_EQ(str(code_message(145)), "Error OUTOFMEMORY");
  EXPECT_EQ(str(code_message(0)), "Proceso Completado Satisfactoriamente");
  EXPECT_EQ(str(code_message(122)), "Cancelado por el usuario");
  report_error(0, sv("abc"), 0);
  EXPECT_EQ(str(code_message(126)), "abc");  // below 128: no frame, no detail behind
  record_error(1, origin::streams, rc::file_not_found, rc::file_not_found);
  report_error(rc::file_not_found, sv("C:\\TP\\TPDICC.DAT"), 0);
  // The full form is "Error ", the text, the recorded origin in brackets, then a colon and the
  // detail.
  EXPECT_EQ(str(code_message(164)), "Error Fichero no encontrado(Streams): C:\\TP\\TPDICC.DAT");
  // A later error is shown with the origin of the first one recorded.
  record_error(1, origin::data_file, rc::read_error, rc::read_error);
  error_detail_clear();
  // With the detail cleared the message ends at the origin, without a colon left hanging.
  EXPECT_EQ(str(code_message(136)), "Error de Lectura(Streams)");
}

TEST_F(ErrorReportTest, CodeTextsKeepTheWorkStack) {
  StackMark mark = work_stack_mark();
  code_message(145);
  // Only the finished message stays on the work stack, as one entry; the pieces it was built from
  // are gone. The caller releases it by going back to its own mark.
  EXPECT_EQ(work_stack_mark(), mark + 1);
  work_stack_release(mark);
}

// Leading blanks are skipped and the first letter decides, so " s" and "Si" both mean yes. The
// comma separates the yes letters from the no letters in message 0011 and must not pass for a yes
// letter itself.
TEST_F(ErrorReportTest, YesLetters) {
  const std::pair<const char*, std::uint16_t> cases[] = {
      {" s", 1}, {"S", 1}, {"s", 1}, {"Si", 1}, {"N", 0}, {"n", 0}, {"", 0}, {"   ", 0}, {"Y", 0}, {",", 0},
  };
  for (const auto& [text, yes] : cases) EXPECT_EQ(is_yes_letter(sv(text)), yes) << '"' << text << '"';
}

TEST_F(ErrorReportTest, LanguageFileChangesTheYesLetters) {
  // The setting EN selects the file by its name. No load call follows, because the first lookup
  // reads the file; both the file and the setting must be in place before it.
  write("QZ_LANG_EN.MSJ", "0011 Yy,Nn\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("EN")), 0);
  EXPECT_EQ(is_yes_letter(sv("y")), 1);
  EXPECT_EQ(is_yes_letter(sv("S")), 0);
  // The answer to a yes button is the first yes letter of the loaded message, no longer 'S'.
  EXPECT_EQ(message_box_answer(answer::yes), 'Y');
}

// OK, retry and yes all give the yes letter, and no gives the no letter. Cancel, abort and ignore
// share the answer 3, and a number that is no button gives 0.
TEST_F(ErrorReportTest, ButtonAnswers) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {answer::ok, 'S'},     {answer::retry, 'S'},  {answer::yes, 'S'}, {answer::no, 'N'}, {answer::cancel, 3},
      {answer::abort, 3},    {answer::ignore, 3},   {0, 0},             {8, 0},
  };
  for (const auto& [button, expected] : cases) EXPECT_EQ(message_box_answer(button), expected) << button;
}

// Both arrays are indexed by kind, 0 to 6. The captions are message numbers and not texts, which
// lets a language file translate them. Kind 7 is the first one past the end and gives no style and
// no caption.
TEST_F(ErrorReportTest, KindsStylesAndCaptions) {
  const std::uint16_t styles[] = {0x40, 0x30, 0x41, 0x10, 0x15, 0x44, 0x43};
  const char* captions[] = {"0014", "0012", "0014", "0013", "0012", "0014", "0014"};
  for (std::uint16_t kind = 0; kind < box_kind::count; ++kind) {
    EXPECT_EQ(message_box_style(kind), styles[kind]) << kind;
    EXPECT_STREQ(message_box_default_caption(kind), captions[kind]) << kind;
  }
  EXPECT_EQ(message_box_style(7), 0);
  EXPECT_STREQ(message_box_default_caption(7), "");
}

}  // namespace
