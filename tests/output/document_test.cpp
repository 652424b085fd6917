// The document run: template lines of every kind, directives, fields and pictures, totals,
// detail loops, page breaks with page foot and page head, failures.
#include <string>
#include <vector>

#include "runtime/output/print_fields.h"
#include "runtime/output/print_template.h"
#include "runtime/startup/error_detail.h"
#include "tests/output/document_fixture.h"

namespace {

// Prints small templates into a text file and compares the whole file, or the result code, with
// what the layout rules give. A test stores the records it needs, writes T.PDC and calls Print. A
// printing line is a two-digit row (00 flows below the line before), a three-digit column, an
// optional condition up to a tab, the picture, a marker and the fields. Detail lines take their
// range of records from the current record, so Find or ClearRecord must come before the run.
class Document : public DocumentTest {};

constexpr char P = '\x17';  // plain line
constexpr char R = '\x18';  // relative line
constexpr char D = '\x19';  // detail line
// A string rather than a char, because a literal plus a char would move the pointer instead of
// appending.
std::string marker(char m) { return std::string(1, m); }
const std::string CRLF = "\r\n";

TEST_F(Document, PlainRelativeFlowingAndConditionalLines) {
  Run("N%=2;N$='Ana'");
  // The bar parts two pieces and prints as one space: "Name: ", that space and Ana padded to six
  // places give "Name:  Ana   ". The first piece has no field, hence the comma before N$. With
  // N%=2 the line under N%>1 prints, and the one under N%>5 takes no row.
  Template("T.PDC", {"01001Title" + marker(P),
                     "03005Name: |\\\\\\\\\\\\" + marker(P) + ",N$",
                     "04003x" + marker(R),
                     "00001N%>1\tbig" + marker(P),
                     "00001N%>5\tnever" + marker(P),
                     "00002no marker"});
  NoCurrentFile();
  ASSERT_EQ(Print("T.PDC"), 0);
  EXPECT_EQ(read("out.txt"), "Title" + CRLF + CRLF + "    Name:  Ana   " + CRLF + "  x" + CRLF + "big" + CRLF +
                                 " no marker" + CRLF);
}

TEST_F(Document, StepSwitchSpacesFlowingAndRelativeLines) {
  Template("T.PDC", {"01001a" + marker(P), "00001b" + marker(P), "02001c" + marker(R)});
  NoCurrentFile();
  ASSERT_EQ(Print("T.PDC", "/LP=0 /ST=2"), 0);
  // b flows two rows down (row 3); c lies two rows below the line before it (row 5).
  EXPECT_EQ(read("out.txt"), "a" + CRLF + CRLF + "b" + CRLF + CRLF + "c" + CRLF);
}

TEST_F(Document, DetailLineTakesRecordFieldsAndTotalsWithinTheRangeKey) {
  Insert("0001", "1", "Bread", "1.20");
  Insert("0002", "1", "Milk", "0.90");
  Insert("0002", "2", "Eggs", "2.10");
  Insert("0003", "1", "Tea", "3.00");
  Find("0002");
  // The detail line names no fields, so its four pictures take TICKET, LINE, TEXT and AMOUNT in
  // record order. Ticket 0002 is current, which leaves 0001 and 0003 out. With the total base at
  // 1, _#(4) is the sum of the fourth column: 0.90 + 2.10 = 3.00.
  Template("T.PDC", {"01001Ticket" + marker(P),
                     "00001\\\\\\\\|###|\\\\\\\\\\\\\\\\\\\\|####.##" + marker(D) + " /TOTALBASE%=1",
                     "00001Total|####.##" + marker(P) + ",_#(4)"});
  ASSERT_EQ(Print("T.PDC"), 0);
  auto row = [](const char* line, const char* text, const char* amount) {
    return std::string("0002 ") + Right(line, 3) + " " + Left(text, 10) + " " + Right(amount, 7);
  };
  EXPECT_EQ(read("out.txt"), "Ticket" + CRLF + row("1", "Milk", "0.90") + CRLF + row("2", "Eggs", "2.10") + CRLF +
                                 "Total    3.00" + CRLF);
}

TEST_F(Document, EmptyRangeKeyPrintsEveryRecordAndConditionsSelect) {
  Insert("0001", "1", "Bread", "1.20");
  Insert("0002", "1", "Milk", "0.90");
  Insert("0003", "1", "Tea", "3.00");
  Template("T.PDC", {"00001\\\\\\\\\\" + marker(D) + "TEXT{lines}"});
  ClearRecord();
  ASSERT_EQ(Print("T.PDC"), 0);
  EXPECT_EQ(read("out.txt"), "Bread" + CRLF + "Milk " + CRLF + "Tea  " + CRLF);
  // The caller's condition and the line's COND$ both select.
  Template("T.PDC", {"00001\\\\\\\\\\" + marker(D) + "TEXT{lines} /COND$=TICKET{lines}<>'0003'"});
  // Bread falls to the caller's condition and Tea to the line's own, so Milk alone is left. The
  // record is cleared again to keep the range key empty for this run.
  ClearRecord();
  ASSERT_EQ(Print("T.PDC", "/LP=0", "", "TICKET{lines}>'0001'"), 0);
  EXPECT_EQ(read("out.txt"), "Milk " + CRLF);
}

TEST_F(Document, NestedDetailLineRunsForEachRecord) {
  Insert("0002", "1", "Milk", "0.90");
  Insert("0002", "2", "Eggs", "2.10");
  Find("0002");
  // K%=1 prints nothing; it restarts the counter for each record. The inner line prints first and
  // then evaluates ATEND$: K% becomes 2, 3, 4, and 4<4 ends the loop after three rows. Without the
  // restart, Eggs would begin its rows at 4.
  Template("T.PDC", {"00001\\\\\\\\|" + marker(D) + "TEXT{lines},K%=1",
                     "00003-|#" + marker(D) + "'-',K% /ATEND$=(K%=K%+1)<4"});
  ASSERT_EQ(Print("T.PDC"), 0);
  const std::string block = "  - 1" + CRLF + "  - 2" + CRLF + "  - 3" + CRLF;
  EXPECT_EQ(read("out.txt"), "Milk " + CRLF + block + "Eggs " + CRLF + block);
}

TEST_F(Document, PageBreakPrintsTheFootAndTheHeadAgain) {
  for (int i = 1; i <= 5; ++i) Insert("0005", std::to_string(i), "L" + std::to_string(i), "1");
  Find("0005");
  Template("T.PDC", {"01001Head" + marker(P),
                     "02001Page|##" + marker(P) + ",_DEVPAG",
                     "00001\\\\" + marker(D) + "TEXT{lines} /LINESTEP%=3",
                     "00001--more--" + marker(P) + marker(P)});
  ASSERT_EQ(Print("T.PDC", "/LP=10"), 0);
  // Rows 3 and 6 hold records; the third would land on row 9, past row 7 (10 - 3).
  const std::string rest_of_page = CRLF + CRLF + CRLF + CRLF;
  // The foot, made by the doubled marker, stands on row 7, and the four line ends after it close
  // rows 7 to 10.
  auto page = [&](int n, const char* first, const char* second) {
    return "Head" + CRLF + "Page " + Right(std::to_string(n), 2) + CRLF + first + CRLF + CRLF + CRLF + second + CRLF +
           "--more--" + rest_of_page;
  };
  EXPECT_EQ(read("out.txt"), page(1, "L1", "L2") + page(2, "L3", "L4") + "Head" + CRLF + "Page  3" + CRLF + "L5" + CRLF +
                                 "--more--" + CRLF + CRLF + CRLF + CRLF + CRLF + CRLF + CRLF);
}

TEST_F(Document, DetailLoopOnALongPageBreaksAtRow69) {
  for (int i = 1; i <= 70; ++i) Insert("0007", std::to_string(i), "R" + std::to_string(i), "1");
  Find("0007");
  Template("T.PDC", {"01001Head" + marker(P), "00001\\\\\\" + marker(D) + "TEXT{lines}"});
  ASSERT_EQ(Print("T.PDC", "/LP=72"), 0);
  // Page 1: the head on row 1, records R1 to R68 on rows 2 to 69; page 2 repeats the head.
  std::string expected = "Head" + CRLF;
  for (int i = 1; i <= 68; ++i) expected += Left("R" + std::to_string(i), 3) + CRLF;
  expected += CRLF + CRLF + CRLF;  // rows 70 to 72
  expected += "Head" + CRLF + "R69" + CRLF + "R70";
  // R70 stands on row 3, so the first pass ends its row and the other 69 fill rows 4 to 72.
  for (int row = 3; row <= 72; ++row) expected += CRLF;
  EXPECT_EQ(read("out.txt"), expected);
}

TEST_F(Document, ContinueSwitchEndsThePageHeadEarly) {
  for (int i = 1; i <= 4; ++i) Insert("0005", std::to_string(i), "L" + std::to_string(i), "1");
  Find("0005");
  Template("T.PDC", {"01001Head" + marker(P) + " /CONTINUE%=3:0",
                     "02001Cols" + marker(P),
                     "00001\\\\" + marker(D) + "TEXT{lines} /MAXLINE%=4"});
  ASSERT_EQ(Print("T.PDC", "/LP=6"), 0);
  // Page 1: Head, Cols, L1, L2 (rows 1-4). The next page's head ends after "Head" (row 1 < 3).
  EXPECT_EQ(read("out.txt"), "Head" + CRLF + "Cols" + CRLF + "L1" + CRLF + "L2" + CRLF + CRLF + CRLF + "Head" + CRLF +
                                 "L3" + CRLF + "L4" + CRLF + CRLF + CRLF + CRLF);
  // Going back past a detail line that is not there fails.
  Template("T.PDC", {"01001Head" + marker(P) + " /CONTINUE%=3:1", "00001\\\\" + marker(D) + "TEXT{lines} /MAXLINE%=2"});
  // MAXLINE%=2 leaves room for one record below the head, so the second one forces a page break
  // and with it the step back asked for by 3:1.
  Find("0005");
  EXPECT_EQ(Print("T.PDC", "/LP=6"), 132);
}

TEST_F(Document, IncludeAndDynamicLineDirectives) {
  Template("INC.PDC", {"00001B" + marker(P), "00001C" + marker(P)});
  write("dyn.txt", "E" + marker(P) + CRLF + "F" + CRLF);
  // The missing include is skipped without an error, so D follows C directly. Lines of the dynamic
  // file need no row and column digits and flow from the first column.
  Template("T.PDC", {"01001A" + marker(P), "     :INCLUDE 'INC.PDC'", "     :INCLUDE 'missing.pdc'", "00001D" + marker(P),
                     "     :DYNAMIC_LINE 'dyn.txt'"});
  NoCurrentFile();
  ASSERT_EQ(Print("T.PDC"), 0);
  EXPECT_EQ(read("out.txt"), "A" + CRLF + "B" + CRLF + "C" + CRLF + "D" + CRLF + "E" + CRLF + "F" + CRLF);
  // A template that includes itself ends; an empty dynamic-line file ends the loading.
  Template("SELF.PDC", {"00001S" + marker(P), "     :INCLUDE 'SELF.PDC'"});
  ASSERT_EQ(Print("SELF.PDC"), 0);
  // The outer template prints S once and each nested level once more, hence one S more than
  // kMaxIncludeDepth.
  EXPECT_EQ(read("out.txt"), [] { std::string s; for (int i = 0; i <= kMaxIncludeDepth; ++i) s += "S\r\n"; return s; }());
  write("empty.txt", "");
  Template("T.PDC", {"01001A" + marker(P), "     :DYNAMIC_LINE 'empty.txt'"});
  EXPECT_EQ(Print("T.PDC"), 164);
  EXPECT_EQ(str(error_detail_text()), "empty.txt");
}

TEST_F(Document, NumericPicturesAndMasks) {
  struct Case { const char* piece; const char* value; std::int16_t dx; const char* text; };
  const Case cases[] = {
      {"####,.##", "1234.5", 0, " 1234.50"},  {"####,.##", "1234.5", 1, "  1234.5"},
      {"##0,.##", ".5", 0, "   0.50"},      {"#,###,.##", "1234.5", 0, " 1,234.50"},
      {"####.##", "", 0, "       "},        {"\\\\\\-\\\\\\", "ABCDEF", 0, "ABC-DEF"},
      {"Total:", "12", 0, "Total:"},          {"#####,.2", "1234.5", 0, " 1234.50"},
  };
  // Each result is as wide as its piece. With dx at 1 the padding zero goes: 1234.5 gives "
  // 1234.50" at 0 and "  1234.5" at 1. The dash in a text picture uses up no character, and
  // Total:, which has no places, ignores its value.
  for (const Case& c : cases) {
    state_word_set(sysvar::dx, c.dx);
    const StackMark mark = work_stack_mark();
    EXPECT_EQ(str(field_text(sv(c.piece), sv(c.value))), c.text) << c.piece << " " << c.value;
    work_stack_release(mark);
  }
}

TEST_F(Document, FailuresEndTheDocument) {
  NoCurrentFile();
  // A failing field prints its piece and ends the document with the field's code.
  Template("T.PDC", {"01001ok" + marker(P), "00001[\\\\]" + marker(P) + "'a'*2", "00001after" + marker(P)});
  EXPECT_EQ(Print("T.PDC"), 128);  // a text times a number
  EXPECT_EQ(read("out.txt"), "ok" + CRLF + "[\\\\]");
  // A missing template, an unnamed one, a false precondition.
  EXPECT_EQ(Print("NONE.PDC"), 164);
  EXPECT_EQ(str(error_detail_text()), "NONE.PDC");
  EXPECT_EQ(print_document(sv("out.txt"), sv(""), sv(""), sv(""), sv(""), 0, sv(""), sv(""), nullptr), 164);
  EXPECT_EQ(str(error_detail_text()), "No definido");
  write("out.txt", "kept");
  EXPECT_EQ(Print("T.PDC", "/LP=0", "1==2"), 127);
  EXPECT_EQ(read("out.txt"), "kept") << "the device is not opened for a false precondition";
  // A device error stops the output and is the document's result.
  Run("LPT1$='/dev/full'");
  // LPT1 is looked up in LPT1$, and on Linux a write to /dev/full fails for lack of space. The
  // result is 137 although the template's own field would give 128.
  EXPECT_EQ(print_document(sv("LPT1"), sv("T.PDC"), sv(""), sv(""), sv(""), 0, sv(""), sv(""), nullptr), 137);
  // The group of template lines is left as it was found.
  EXPECT_EQ(env_count(kTemplateLineGroup), 0);
}

}  // namespace

namespace {

class DocumentCalls : public DocumentTest {};

TEST_F(DocumentCalls, TextFileIsCopiedOrPrintedThroughATemplate) {
  NoCurrentFile();
  write("lines.txt", "a\r\nbb\r\nccc\r\n");
  ASSERT_EQ(print_text_file(sv("copy.txt /LP=0"), sv("lines.txt"), sv("")), 0);
  EXPECT_EQ(read("copy.txt"), "a\r\nbb\r\nccc\r\n");
  // Through a template: each line of the file is the current input line (the top of group 30).
  Template("T.PDC", {"00001\\\\\\\\\x19_$()"});
  ASSERT_EQ(print_text_file(sv("out.txt /LP=0"), sv("lines.txt"), sv("T.PDC")), 0);
  EXPECT_EQ(read("out.txt"), "a   \r\nbb  \r\nccc \r\n");
  EXPECT_EQ(env_count(30), 0);
  EXPECT_EQ(print_text_file(sv("out.txt"), sv("missing.txt"), sv("")), 164);
}

TEST_F(DocumentCalls, TemplateChangesTheWidthOnTheFirstRow) {
  NoCurrentFile();
  // The condition sets the width to 10 while it is tested, and 10>0 lets the line print. The new
  // width already holds for this row, so the twenty letters break after J.
  Template("T.PDC", {"00001(_DEVWID=10)>0\t\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\x17'ABCDEFGHIJKLMNOPQRST'"});
  ASSERT_EQ(Print("T.PDC"), 0);
  EXPECT_EQ(read("out.txt"), "ABCDEFGHIJ\r\nKLMNOPQRST\r\n");
}

TEST_F(DocumentCalls, ExtraRunsPrintTheDocumentAgain) {
  Insert("0002", "1", "Milk", "0.90");
  Insert("0002", "2", "Eggs", "2.10");
  Find("0002");
  Template("T.PDC", {"00001\\\\\\\\\x19TEXT{lines}"});
  // The last text argument is an expression for extra runs: 1+1 gives two on top of the first,
  // three in all.
  ASSERT_EQ(print_document(sv("out.txt /LP=0"), sv("T.PDC"), sv(""), sv(""), sv(""), 0, sv(""), sv("1+1"), nullptr), 0);
  EXPECT_EQ(read("out.txt"), "Milk\r\nEggs\r\nMilk\r\nEggs\r\nMilk\r\nEggs\r\n");
}

TEST_F(DocumentCalls, DocumentSpecificationParts) {
  Run("DEV$='LPT1'");
  struct Case {
    const char* spec;
    std::uint16_t n;
    const char* part;
  };
  // Part 1 is the device with its switches, part 2 the template. Without a comma the whole text is
  // the template and part 1 is empty. Outer spaces go, and a device named by a variable gives its
  // value.
  const Case cases[] = {{"ticket.txt /LP=0, TICKET.PDC", 1, "ticket.txt /LP=0"},
                        {"ticket.txt /LP=0, TICKET.PDC", 2, "TICKET.PDC"},
                        {"TICKET.PDC", 1, ""},
                        {" TICKET.PDC ", 2, "TICKET.PDC"},
                        {"DEV$,T.PDC", 1, "LPT1"}};
  for (const Case& c : cases) {
    const StackMark mark = work_stack_mark();
    EXPECT_EQ(str(document_spec_part(sv(c.spec), c.n)), c.part) << c.spec << " " << c.n;
    work_stack_release(mark);
  }
  EXPECT_EQ(string_value_code(document_spec_part(sv("a,b"), 3)), 163);
}

}  // namespace

namespace {

class PageLimits : public DocumentTest {
 protected:
  // After a printed text, n line ends close that row and add n - 1 blank rows.
  static std::string Crlfs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\r\n";
    return s;
  }
};

TEST_F(PageLimits, DetailRowsStopTwoAboveTheNextFixedRowLine) {
  for (int i = 1; i <= 8; ++i) Insert("0005", std::to_string(i), "R" + std::to_string(i), "1");
  Find("0005");
  // The total on row 8 sets a tighter limit than the page does: 8 - 2 = 6 against 10 - 3 = 7. Five
  // records fit under the head, and the total waits for the page that holds the last record.
  Template("T.PDC", {"01001Head\x17", "00001\\\\\x19TEXT{lines}", "08001Total\x17"});
  ASSERT_EQ(Print("T.PDC", "/LP=10"), 0);
  // Rows 2 to 6 hold records (the total stands on row 8); page 2 takes the rest, then the total.
  EXPECT_EQ(read("out.txt"), "Head\r\nR1\r\nR2\r\nR3\r\nR4\r\nR5" + Crlfs(5) + "Head\r\nR6\r\nR7\r\nR8" + Crlfs(4) +
                                 "Total" + Crlfs(3));
}

TEST_F(PageLimits, BreakSwitchStartsANewPageAfterEachRecord) {
  for (int i = 1; i <= 3; ++i) Insert("0005", std::to_string(i), "R" + std::to_string(i), "1");
  Find("0005");
  // BREAK$=1 is true for each record, yet no empty page follows R3.
  Template("T.PDC", {"01001Head\x17", "00001\\\\\x19TEXT{lines} /BREAK$=1"});
  ASSERT_EQ(Print("T.PDC", "/LP=5"), 0);
  EXPECT_EQ(read("out.txt"), "Head\r\nR1" + Crlfs(4) + "Head\r\nR2" + Crlfs(4) + "Head\r\nR3" + Crlfs(4));
}

}  // namespace
