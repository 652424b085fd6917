/*
 * Exercises the error detail, a single text held as one entry of the environment store's misc
 * group. report_error replaces that text when its last argument is 0 and appends to it when it is
 * 1, and hands back the code it was given without recording it as an error. error_detail_text
 * reads the text back and error_detail_clear empties it. Most checks also compare the work stack
 * with the fixture's mark, because reporting an error must not leave anything on it.
 */
#include "runtime/startup/error_detail.h"

#include <string>

#include "env_fixture.h"

namespace {
class ErrorDetailTest : public EnvTest {};

TEST_F(ErrorDetailTest, ReplacesTheDetailAndReturnsTheCode) {
  EXPECT_EQ(report_error(164, sv("TPDICC.DAT"), 0), 164);
  EXPECT_EQ(str(error_detail_text()), "TPDICC.DAT");
  EXPECT_EQ(str(env_read(env::misc, env::error_detail)), "TPDICC.DAT");
  EXPECT_EQ(report_error(0, sv("only a detail"), 0), 0);
  EXPECT_EQ(str(error_detail_text()), "only a detail");
  EXPECT_EQ(last_error(), 0u);  // the detail never records the code
  EXPECT_EQ(work_stack_mark(), mark_);
}

TEST_F(ErrorDetailTest, AppendsBehindALineBreak) {
  EXPECT_EQ(report_error(131, sv("first"), 1), 131);  // empty detail: no separator
  EXPECT_EQ(report_error(131, sv("second"), 1), 131);
  EXPECT_EQ(str(error_detail_text()), "first\r\nsecond");
  EXPECT_EQ(work_stack_mark(), mark_);
}

// The cut falls on a line boundary, not at a raw byte count. Offset 998 is where the tenth line's
// own line end begins, and the separator takes its place, so no blank line appears before NEW.DAT.
TEST_F(ErrorDetailTest, AppendKeepsWholeLeadingLinesUpToTheLimit) {
  std::string detail;
  std::string line = std::string(98, 'x') + "\r\n";  // 100 bytes per line
  for (int i = 0; i < 30; ++i) detail += line;       // 3,000 bytes
  ASSERT_EQ(report_error(0, sv(detail), 0), 0);
  report_error(164, sv("NEW.DAT"), 1);
  std::string kept = str(error_detail_text());
  // Ten whole lines (1,000 bytes) without the last line end, then the separator and the new text.
  std::string expected = detail.substr(0, 998) + "\r\nNEW.DAT";
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(work_stack_mark(), mark_);
}

// With no line break to cut at, exactly kErrorDetailKeep bytes of the old text stay.
TEST_F(ErrorDetailTest, AppendCutsALongSingleLine) {
  ASSERT_EQ(report_error(0, sv(std::string(3000, 'y')), 0), 0);
  report_error(0, sv("Z"), 1);
  EXPECT_EQ(str(error_detail_text()), std::string(kErrorDetailKeep, 'y') + "\r\nZ");
}

TEST_F(ErrorDetailTest, OverLongTextIsCutAndNeverFails) {
  std::string huge(65535, 'n');
  EXPECT_EQ(report_error(163, sv(huge), 0), 163);
  EXPECT_EQ(error_detail_text().length, kErrorDetailMax);
  EXPECT_EQ(report_error(163, sv(huge), 1), 163);
  EXPECT_EQ(error_detail_text().length, kErrorDetailMax);
  EXPECT_EQ(last_error(), 0u);
  EXPECT_EQ(work_stack_mark(), mark_);
}

TEST_F(ErrorDetailTest, ErrorTextLeavesTheDetail) {
  ASSERT_EQ(report_error(0, sv("kept"), 0), 0);
  // An error value has no text to append: its code comes back, and the old detail stays without
  // even a separator.
  EXPECT_EQ(report_error(145, string_value_error(145), 1), 145);
  EXPECT_EQ(str(error_detail_text()), "kept");
}

TEST_F(ErrorDetailTest, AppendWorksWithAFullWorkStack) {
  ASSERT_EQ(report_error(0, sv("older"), 0), 0);
  // Blocks of 1,000 bytes go in until one is refused, then empty ones, so the append finds no
  // scratch room at all.
  while (work_stack_alloc(1000, 0) == 0) {
  }
  while (work_stack_alloc(0, 0) == 0) {
  }
  EXPECT_EQ(report_error(145, sv("newer"), 1), 145);
  EXPECT_EQ(str(error_detail_text()), "older\r\nnewer");
}

TEST_F(ErrorDetailTest, ClearEmptiesOnlyTheDetail) {
  ASSERT_EQ(env_write(env::misc, env::log_path, sv("TPlog.txt")), 0);
  report_error(164, sv("X"), 0);
  error_detail_clear();
  EXPECT_EQ(str(error_detail_text()), "");
  EXPECT_EQ(str(env_read(env::misc, env::log_path)), "TPlog.txt");
  // Clearing blanks the entry in place. Deleting it would move later entries of the group down and
  // change this count.
  EXPECT_EQ(env_count(env::misc), 11);
}
}  // namespace
