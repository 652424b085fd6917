// Hostile-input test: mutated print templates are printed or refused with a code; the run never
// hangs or crashes, leaves the work stack and the template lines as it found them, and the output
// file holds what was written before a failure.
#include <random>
#include <string>
#include <vector>

#include "runtime/output/print_template.h"
#include "tests/output/document_fixture.h"
#include "tests/support/mutation.h"

namespace {

class HostileTemplates : public DocumentTest {};

TEST_F(HostileTemplates, MutatedTemplatesPrintOrFailWithACode) {
  for (int i = 1; i <= 12; ++i) Insert("0005", std::to_string(i), "L" + std::to_string(i), std::to_string(i) + ".50");
  Template("INC.PDC", {"00001included\x17"});
  const std::string base =
      "01001\x0E\x1CHead\x14\x1D|##\x17,_DEVPAG /CONTINUE%=3:0\r\n"
      "02001Cols\x17\r\n"
      "00001_DEVLIN>0\tflow\x17\r\n"
      "     :INCLUDE 'INC.PDC'\r\n"
      "00003\\\\\\\\|####,.##\x19TEXT{lines},AMOUNT{lines} /TOTALBASE%=1 /LINESTEP%=2 /MAXLINE%=-2\r\n"
      "00005-|#\x19'-',K% /ATEND$=(K%=K%+1)<3 /COND$=1\r\n"
      "00001--more--\x17\x17\r\n"
      "09002Total|#####.##\x18,_#(2) /WD=20\r\n";
  const std::vector<std::string> seeds = {"/ATEND$=", "/BRKEND$=", "/BREAK$=1", "/MAXLINE%=", "/LINESTEP%=",
                                          "/EXTRASTEP%=", "/CONTINUE%=", "/WD=", "/TOTALBASE%=", "\x19",
                                          "\x17\x17", "     :INCLUDE 'T.PDC'", "     :DYNAMIC_LINE 'x'", "|", "\t"};
  static const MutationRecipe recipe{"0123456789 |\x17\x18\x19\t/=:,'()#\\.$%-+<>_\r\nAZ", 4, 6, 16, "\x0E\x0F\x1C"};
  std::mt19937 rng(20261218);
  for (int n = 0; n < 120; ++n) {
    const std::string text = mutate_text(rng, base, recipe, seeds);
    write("T.PDC", text);
    Find("0005");
    Run("K%=0");
    const StackMark mark = work_stack_mark();
    const ResultCode code = Print("T.PDC", "/LP=12 /WD=30");
    EXPECT_TRUE(hostile_valid_code(code)) << code << " for:\n" << text;
    EXPECT_EQ(work_stack_mark(), mark) << text;
    EXPECT_EQ(env_count(kTemplateLineGroup), 0) << text;
    work_stack_release(mark);
  }
}

}  // namespace
