// Language files: looked for once, loaded into the environment store, replacing the built-in texts.
#include <string>

#include "message_fixture.h"
#include "platform/fs/file_system.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/message_catalogue.h"

namespace {

class LanguageFileTest : public MessageTest {
 protected:
  // Numbers the lines from 0001 without gaps, so the line count is also the highest number in the
  // file.
  std::string lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "%04d Texto %d\r\n", i, i);
      text += line;
    }
    return text;
  }
};

// The first lookup triggers the search, and its outcome stays until language_file_reset. That is
// why tests write the file and the settings before they call message_text.
TEST_F(LanguageFileTest, NoFileKeepsTheBuiltInCatalogue) {
  EXPECT_EQ(str(message_text(sv("0012"))), "Mensaje Informativo");
  EXPECT_EQ(language_file_state(), language_state::failed);
  EXPECT_EQ(last_error(), 0u);  // nothing is reported
  EXPECT_EQ(str(error_detail_text()), "");
  // The file is looked for once: one written later is never read.
  write("QZ_LANG_ES.MSJ", "0012 Otro\r\n");
  EXPECT_EQ(str(message_text(sv("0012"))), "Mensaje Informativo");
  EXPECT_EQ(language_file_state(), language_state::failed);
}

// A folder that does not exist must end like an empty one: built-in texts, state failed and no
// error recorded.
TEST_F(LanguageFileTest, MissingDocumentFolderIsNoFile) {
  ASSERT_EQ(env_write(env::settings, env::docpath, sv(os("nowhere"))), 0);
  EXPECT_EQ(str(message_text(sv("0009"))), "Error ");
  EXPECT_EQ(language_file_state(), language_state::failed);
  EXPECT_EQ(last_error(), 0u);
}

TEST_F(LanguageFileTest, TwoLinesReplaceTheirNumbersAndSkippedOnesAreEmpty) {
  // The file holds a backslash and an n as two characters; loading turns them into a CR LF pair
  // inside the text.
  write("QZ_LANG_ES.MSJ", "0010 Diez\r\n0012 Info\\nmessage\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  EXPECT_EQ(str(message_text(sv("0012"))), "Info\r\nmessage");
  EXPECT_EQ(language_file_state(), language_state::loaded);
  // 0011 lies between the file's first and last number but has no line. It gives an empty text,
  // not the built-in "Ss,Nn".
  EXPECT_EQ(str(message_text(sv("0011"))), "");
  EXPECT_EQ(str(message_text(sv("0010"))), "Diez");
  EXPECT_EQ(language_first_number(), 10);
  EXPECT_EQ(language_last_number(), 12);
  // Outside the numbers the file covers the lookup goes on as without a file.
  EXPECT_EQ(str(message_text(sv("0005"))), "Proceso Completado Satisfactoriamente");
  EXPECT_EQ(str(message_text(sv("0070 Ayuda"))), "Ayuda");
  // A loaded number wins over the default text behind it.
  EXPECT_EQ(str(message_text(sv("0010 Ten"))), "Diez");
  // The loaded texts are stored in one run, in number order and with no separator between them.
  EXPECT_EQ(str(env_read(env::misc, env::language_texts)), "DiezInfo\r\nmessage");
  // Loading must leave no entries behind in fileln.
  EXPECT_EQ(env_count(env::fileln), 0);
}

TEST_F(LanguageFileTest, CommentsBlankLinesEndMarkAndLineEnds) {
  // One file mixes LF, CR and CR LF line ends. The comment, the blank line and the line without a
  // number are skipped, 0022 has a number but no text, and the closing 1A byte adds no entry, so
  // the last number stays 23.
  write("QZ_LANG_ES.MSJ", "; comentario\n\n0020 Uno\r0021 Dos\nXXXX nada\r\n0022\r\n0023 Tres\r\n\x1A");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  EXPECT_EQ(str(message_text(sv("0020"))), "Uno");
  EXPECT_EQ(str(message_text(sv("0021"))), "Dos");
  EXPECT_EQ(str(message_text(sv("0022"))), "");
  EXPECT_EQ(str(message_text(sv("0023"))), "Tres");
  EXPECT_EQ(language_last_number(), 23);
}

// The encoding is decided line by line. In the same file, C3 B3 on the first line becomes F3,
// while the lone E9 on the second is no valid UTF-8 and stays.
TEST_F(LanguageFileTest, Utf8LinesBecomeWindows1252) {
  write("QZ_LANG_ES.MSJ", "0012 Informaci\xC3\xB3n\r\n0013 Caf\xE9\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  EXPECT_EQ(str(message_text(sv("0012"))), "Informaci\xF3n");
  EXPECT_EQ(str(message_text(sv("0013"))), "Caf\xE9");  // not UTF-8: kept as it is
}

TEST_F(LanguageFileTest, NumbersThatDoNotAscendAreDropped) {
  // After 0012 only a higher number is accepted, so 0011 and the second 0012 are dropped and the
  // first "Doce" stands. 0014 is then taken, which leaves 0013 as an empty gap.
  write("QZ_LANG_ES.MSJ", "0012 Doce\r\n0011 Once\r\n0012 Otra\r\n0014 Catorce\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  EXPECT_EQ(str(message_text(sv("0012"))), "Doce");
  EXPECT_EQ(str(message_text(sv("0011"))), "Ss,Nn");  // below the file's first number: built-in
  EXPECT_EQ(str(message_text(sv("0013"))), "");
  EXPECT_EQ(str(message_text(sv("0014"))), "Catorce");
}

TEST_F(LanguageFileTest, OnlyTheCurrentLanguageIsLookedFor) {
  write("QZ_LANG_FR.MSJ", "0012 Message\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("EN")), 0);
  EXPECT_EQ(str(message_text(sv("0012"))), "Mensaje Informativo");
  EXPECT_EQ(language_file_state(), language_state::failed);
}

TEST_F(LanguageFileTest, WithoutALanguageAnyFileMatches) {
  // The lower-case name also shows that the file is matched without regard to case.
  write("qz_lang_fr.msj", "0012 Message\r\n");
  EXPECT_EQ(str(message_text(sv("0012"))), "Message");
}

TEST_F(LanguageFileTest, AnswerLettersComeFromTheFile) {
  write("QZ_LANG_EN.MSJ", "0011 Yy,Nn\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("EN")), 0);
  EXPECT_EQ(str(message_text(sv("0011"))), "Yy,Nn");
}

// The file name carries DE although no language is set, so this relies on the search accepting a
// file of whatever language.
TEST_F(LanguageFileTest, StartUpMomentLooksInTheCurrentFolder) {
  // Before the folders are set: language and document folder empty, the current folder searched.
  ASSERT_EQ(env_write(env::settings, env::docpath, sv("")), 0);
  write("QZ_LANG_DE.MSJ", "0012 Hinweis\r\n");
  std::string previous;
  ASSERT_EQ(fs_current_folder(&previous), fs_code::ok);
  ASSERT_EQ(fs_set_current_folder(folder_), fs_code::ok);
  // The text is copied and the old folder restored before the check, because the current folder
  // belongs to the whole process and would carry over into later tests.
  std::string text = str(message_text(sv("0012")));
  ASSERT_EQ(fs_set_current_folder(previous), fs_code::ok);
  EXPECT_EQ(text, "Hinweis");
}

TEST_F(LanguageFileTest, BareNameIsOpenedThroughTheFolderList) {
  std::filesystem::create_directory(os("empty"));
  std::filesystem::create_directory(os("Docs"));
  write("Docs/QZ_LANG_ES.MSJ", "0012 Doc\r\n");
  // The search uses the first folder; opening the bare name falls back to each folder of the list.
  std::string list = folder_ + "/Docs," + folder_ + "/empty";
  ASSERT_EQ(env_write(env::settings, env::docpath, sv(list)), 0);
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  EXPECT_EQ(str(message_text(sv("0012"))), "Doc");
}

// A file of numbered lines and the load state expected for it.
struct SizeCase {
  int lines;
  std::uint16_t state;
};

TEST_F(LanguageFileTest, FilesOf256LinesOrMoreAreNotLoaded) {
  // 255 lines is the largest file that loads. A longer one is refused as a whole, not cut: at 256
  // lines even 0001 falls back to its built-in text.
  const SizeCase cases[] = {{1, language_state::loaded},  {255, language_state::loaded},
                            {256, language_state::failed}, {257, language_state::failed},
                            {3000, language_state::failed}};
  for (const SizeCase& c : cases) {
    // Without the reset, the outcome of the first case would stay and the later files would never
    // be read.
    language_file_reset();
    write("QZ_LANG_ES.MSJ", lines(c.lines));
    ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
    std::string expected = c.state == language_state::loaded ? "Texto 1" : "Error al inicializar la Memoria";
    EXPECT_EQ(str(message_text(sv("0001"))), expected) << c.lines;
    EXPECT_EQ(language_file_state(), c.state) << c.lines;
    EXPECT_EQ(env_count(env::fileln), 0) << c.lines;  // the lines are never left in the queue
    EXPECT_EQ(last_error(), 0u) << c.lines;           // nothing is reported
  }
}

// Two lines are far below the line limit, so the spread of the numbers is what counts here.
// Starting at 0001, 256 slots reach 0256 at most, which leaves none for 0300.
TEST_F(LanguageFileTest, SlotsEndAt256) {
  // 0001 and 0300: the second number lies beyond the 256 slots and stays with the built-in text.
  write("QZ_LANG_ES.MSJ", "0001 Uno\r\n0300 Trescientos\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  EXPECT_EQ(str(message_text(sv("0001"))), "Uno");
  EXPECT_EQ(str(message_text(sv("0200"))), "");
  EXPECT_EQ(str(message_text(sv("0300"))), "");
}

TEST_F(LanguageFileTest, TextsTooLargeForTheStoreAreNotLoaded) {
  std::string text;
  // Gives the numbers 0101 to 0350. 250 lines stay below the limit of 256, so the refusal must
  // come from the size: 250 times 300 makes 75,000 characters of text.
  for (int i = 1; i <= 250; ++i) text += "0" + std::to_string(100 + i) + " " + std::string(300, 'x') + "\r\n";
  write("QZ_LANG_ES.MSJ", text);
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  // 0101 is the first number in the file, so the built-in text here shows that no part of the file
  // was kept.
  EXPECT_EQ(str(message_text(sv("0101"))), "Contados %s registros en %s");
  EXPECT_EQ(language_file_state(), language_state::failed);
  EXPECT_EQ(env_count(env::fileln), 0);
  EXPECT_EQ(last_error(), 0u);
}

TEST_F(LanguageFileTest, LoadedLookupsLeaveOneEntry) {
  write("QZ_LANG_ES.MSJ", "0012 Uno\r\n");
  ASSERT_EQ(env_write(env::settings, env::langmodule, sv("ES")), 0);
  // Loading happens before the mark is taken, so the difference measured below belongs to one
  // lookup alone.
  message_text(sv("0005"));  // loads
  StackMark mark = work_stack_mark();
  StringValue text = message_text(sv("0012"));
  EXPECT_EQ(str(text), "Uno");
  // Unlike a built-in text, a loaded one takes a work stack entry, which the caller has to
  // release.
  EXPECT_EQ(work_stack_mark(), mark + 1);
  work_stack_release(mark);
}

}  // namespace
