// The process arguments become the one command-line text, with Linux paths kept whole as option values.
#include <gtest/gtest.h>

#include <string>

#include "runtime/startup/command_line.h"
#include "runtime/startup/process_arguments.h"
#include "tests/startup/env_fixture.h"

namespace {
class ProcessArguments : public EnvTest {};

TEST_F(ProcessArguments, OptionValuesWithPathsSurviveTheOptionScanner) {
  // The first value has both slashes and a blank, either of which could split it when the line is
  // scanned again.
  const char* argv[] = {"/opt/tallyra/bin/tallyra", "--DPATH=/srv/shop one", "/APNAME=XY0002", "-TRACE=256",
                        "caf\xC3\xA9"};
  StringValue line = process_command_line(5, argv);
  // The count of 5 includes the program path. Only the value with a blank gains quotes, and the
  // UTF-8 pair C3 A9 becomes the single byte E9.
  ASSERT_EQ(string_value_code(line), 0);
  EXPECT_EQ(std::string(sv_view(line)),
            "/opt/tallyra/bin/tallyra --DPATH='/srv/shop one' /APNAME=XY0002 -TRACE=256 caf\xE9");
  ASSERT_EQ(command_line_set(kCommandLineText, line, nullptr), 0);
  // The quotes served the scanner only and are gone from the value.
  EXPECT_EQ(sv_view(command_line_option(option::dpath)), "/srv/shop one");
  EXPECT_EQ(sv_view(command_line_option(option::apname)), "XY0002");
  // 257 is the 256 given plus flag 1, which is set along with it.
  EXPECT_EQ(command_line_trace_flags(), 257);
}
}  // namespace
