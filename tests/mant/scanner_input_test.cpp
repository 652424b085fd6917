// Scanner input without a screen: the codes taken from environment group 30, their length limits,
// and the scanner left alone while CHKSCAN is false.
#include "runtime/mant/scanner_input.h"

#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/startup/environment_store.h"
#include "tests/mant/mant_fixture.h"

namespace {

class ScannerInput : public MantTest {
 protected:
  std::string Scan() {
    StackMark mark = work_stack_mark();
    std::string out = str(expression_text(sv("_SCAN$")));
    work_stack_release(mark);
    return out;
  }
};

TEST_F(ScannerInput, CodesFromTheReaderQueueWithinTheirLength) {
  const struct {
    const char* code;
    const char* scanned;  // _SCAN$ afterwards
  } cases[] = {
      {"12345", "12345"},
      {"12345678901234567890", "12345678901234567890"},  // 20 characters: taken
      {"123456789012345678901", "12345678901234567890"},  // 21: ignored
      {"", "12345678901234567890"},                       // empty: ignored
  };
  for (const auto& c : cases) {
    ASSERT_EQ(env_push(kScanGroup, sv(c.code)), 0);
    const std::uint16_t before = env_count(kScanGroup);
    EXPECT_EQ(scanner_input(-1), 0) << c.code;
    EXPECT_EQ(env_count(kScanGroup), before - 1) << "the code is popped: " << c.code;
    EXPECT_EQ(Scan(), c.scanned) << c.code;
  }
  // Without a screen (no SCANSET$ for a focused field) only _SCAN$ changes.
  EXPECT_EQ(apply_scanned_code(sv("A7")), 0);
  EXPECT_EQ(Scan(), "A7");
}

TEST_F(ScannerInput, NothingOpensWhileTheScannerIsOff) {
  ASSERT_EQ(state_word_set(sysvar::serial, 0x105), 0);
  ASSERT_EQ(expression_execute(sv("CHKSCAN=0")), 0);
  EXPECT_EQ(scanner_start(), 0);
  EXPECT_EQ(state_word_get(sysvar::serial), 0x105) << "CHKSCAN false leaves _SERIAL as it was";
  ASSERT_EQ(state_word_set(sysvar::serial, 0), 0);
  ASSERT_EQ(expression_execute(sv("CHKSCAN=1")), 0);
  EXPECT_EQ(scanner_start(), 0) << "no screen names a SCANDEF$";
  EXPECT_EQ(state_word_get(sysvar::serial), 0);
}

}  // namespace
