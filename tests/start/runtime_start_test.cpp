// Start and end of the runtime: stages, application events, identity, exit codes, leak check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "tests/support/runtime_fixture.h"

namespace {
// Calls runtime_start with different arguments, option bits and dictionaries, then checks the
// settings entries, state words, variables and log it leaves. recording_callback notes the events
// in g_events and can make phase 1 fail through g_phase1_result; SetUp resets both, because
// globals outlive a test. Tests that need a dictionary write it into the folder before the start.
// Where a test ends the run, pool_is_initialised() being false afterwards shows that no block was
// left, since the pool stays up when the end check finds one.
std::vector<std::uint16_t> g_events;
ResultCode g_phase1_result = 0;

// The low four bits hold the phase and the bits above them the start options, so 0x01, 0x21 and
// 0x41 are all phase 1 and return g_phase1_result.
ResultCode recording_callback(std::uint16_t event) {
  g_events.push_back(event);
  return (event & 0xF) == 1 ? g_phase1_result : 0;
}

// Copied by length, so the zero bytes inside an entry, such as the locale one, are kept.
std::string entry(std::uint16_t e) { return std::string(sv_view(env_read(env::settings, e))); }

class RuntimeStart : public RuntimeFixture {
 protected:
  RuntimeStart() {
    started_stack_kib_ = 512;
    folder_tag_ = "tallyra-start";
    enter_folder_ = true;
  }
  void SetUp() override {
    g_events.clear();
    g_phase1_result = 0;
    RuntimeFixture::SetUp();
  }
  // Starts with an argument vector: the program name, then args.
  ResultCode start(std::vector<const char*> args, std::uint8_t options = 0,
                   ApplicationCallback callback = recording_callback) {
    // The count passed includes the program name: start({"A", "B"}) hands over 3 arguments, of
    // which command_line() keeps "A B".
    args.insert(args.begin(), "/opt/tallyra/tallyra");
    return runtime_start(nullptr, static_cast<std::uint16_t>(args.size()), sv(""), args.data(), sv("TP0001"),
                         sv("Tallyra for Windows"), options, callback);
  }
};

TEST_F(RuntimeStart, StartsAndEndsWithoutLeavingABlock) {
  ASSERT_EQ(start({}), 0);
  EXPECT_EQ(entry(env::apname), "TP0001");
  EXPECT_EQ(entry(env::apdesc), "Tallyra for Windows");
  EXPECT_EQ(state_word_get(sysvar::trace), 1);
  EXPECT_EQ(state_word_get(sysvar::precis), 2);
  EXPECT_EQ(last_error(), 0u);
  // The locale entry holds two texts and a blank behind zero bytes.
  std::string locale = entry(env::locale);
  // Stops the test here on a short entry; with fewer than 2 characters the subtraction below would
  // wrap and substr would throw.
  ASSERT_GE(locale.size(), 3u);
  // The length 2 is needed: without it the literal would end at its zero byte and compare as
  // empty.
  EXPECT_EQ(locale.substr(locale.size() - 2), std::string("\0 ", 2));
  EXPECT_EQ(runtime_finish(recording_callback, 0), 0);
  EXPECT_FALSE(pool_is_initialised()) << "the pool end check found a block still allocated";
  // Phases 1 and 2 come from the start, the 3 from runtime_finish.
  EXPECT_EQ((std::vector<std::uint16_t>{0x01, 0x02, 3}), g_events);
}

TEST_F(RuntimeStart, LocaleEntryHoldsMessages19And117) {
  ASSERT_EQ(start({}), 0);
  const std::string expected = std::string(",.'0123456789,-D',' NS','  ,NO,SI'") + '\0' +
                               "'Enero,Febrero,Marzo,Abril,Mayo,Junio,Julio,Agosto,Septiembre,Octubre,Noviembre,"
                               "Diciembre','[D] de [M] de [Y]'" + '\0' + ' ';
  EXPECT_EQ(entry(env::locale), expected);
}

ResultCode failing_end_callback(std::uint16_t event) { return event == 3 ? 164 : 0; }

TEST_F(RuntimeStart, EndEventResultBecomesTheExitCode) {
  ASSERT_EQ(start({}, 0, failing_end_callback), 0);
  EXPECT_EQ(runtime_finish(failing_end_callback, 0), 164);
  EXPECT_FALSE(pool_is_initialised()) << "the shutdown still runs";
  // A second start in the same process works because the first finish has taken the pool down.
  ASSERT_EQ(start({}, 0, failing_end_callback), 0);
  EXPECT_EQ(runtime_finish(failing_end_callback, 130), 130) << "the main result comes first";
}

TEST_F(RuntimeStart, EventNumbersCarryTheOptions) {
  ASSERT_EQ(start({}, 4), 0);
  // Options 4 sit above the phase: 4 * 16 + 1 = 0x41, then 0x42.
  EXPECT_EQ((std::vector<std::uint16_t>{0x41, 0x42}), g_events);
}

TEST_F(RuntimeStart, ArgumentVectorIsJoinedAndNormalised) {
  ASSERT_EQ(start({"A", "B"}), 0);
  EXPECT_EQ(std::string(sv_view(command_line())), "A B");
}

TEST_F(RuntimeStart, CarriageReturnAtTheEndOfTheLastArgumentIsDropped) {
  ASSERT_EQ(start({"A", "B\r"}), 0);
  EXPECT_EQ(std::string(sv_view(command_line())), "A B");
}

TEST_F(RuntimeStart, OptionsSetNameAndTrace) {
  ASSERT_EQ(start({"/APNAME=XY0002", "-TRACE=256"}), 0);
  EXPECT_EQ(entry(env::apname), "XY0002");
  // 256 is 0x100; bit 0, which a plain start sets as well, stays on, hence 0x101.
  EXPECT_EQ(state_word_get(sysvar::trace), 0x101);
}

TEST_F(RuntimeStart, TraceBitTwoLogsTheRun) {
  ASSERT_EQ(start({"/TRACE=2"}), 0);
  EXPECT_EQ(runtime_finish(nullptr, 0), 0);
  const std::string logged = "Start TP0001 Tallyra for Windows, runtime 2.20: 0\r\nEnd: 0 0\r\n";
  EXPECT_EQ(read("TPlog.txt"), logged);
  // This start has no /TRACE, so an unchanged file shows that the run neither added to the log nor
  // emptied it.
  ASSERT_EQ(start({}), 0);
  EXPECT_EQ(runtime_finish(nullptr, 0), 0);
  EXPECT_EQ(read("TPlog.txt"), logged) << "without the bit nothing more is logged";
}

TEST_F(RuntimeStart, PhaseOneFailureStopsStartUp) {
  g_phase1_result = 122;
  testing::internal::CaptureStderr();  // without a window system the box goes to stderr
  EXPECT_EQ(start({}), 122);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, "Mensaje Informativo: Cancelado por el usuario\n");
  EXPECT_EQ((std::vector<std::uint16_t>{0x01}), g_events);
  EXPECT_EQ(entry(env::apname), "") << "the identity step must not run";
}

TEST_F(RuntimeStart, CodesBelow122EndStartUpSilently) {
  // Unlike the 122 of the test above, 5 brings up no box, yet it still ends the start and is
  // returned.
  g_phase1_result = 5;
  testing::internal::CaptureStderr();
  EXPECT_EQ(start({}), 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RuntimeStart, PhaseTwoEventReplacesAMissingPrefix) {
  // "X" gives no two-letter prefix (156); the phase 2 event still runs and its 0 is the result.
  ASSERT_EQ(start({"/APNAME=X"}, 2), 0);
  EXPECT_EQ((std::vector<std::uint16_t>{0x21, 0x22}), g_events);
  EXPECT_EQ(last_error(), 0u) << "a successful start leaves no error behind";
  EXPECT_EQ(std::string(sv_view(error_detail_text())), "");
}

TEST_F(RuntimeStart, MissingDictionarySkipsThePhaseTwoEvent) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(start({}, 2), rc::file_not_found);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("TPDICC.DAT"), std::string::npos) << shown;
  EXPECT_EQ((std::vector<std::uint16_t>{0x21}), g_events) << "only a result of 0 or 156 reaches phase 2";
}

TEST_F(RuntimeStart, ShutdownReleasesDimensionedArrays) {
  ASSERT_EQ(start({}), 0);
  const std::int32_t bounds[] = {3, 2};
  ASSERT_EQ(array_create(sv("T$("), bounds, 2, 0), 0);
  ASSERT_EQ(array_create(sv("N#("), bounds, 1, 0), 0);
  EXPECT_EQ(runtime_finish(nullptr, 0), 0);
  EXPECT_FALSE(pool_is_initialised()) << "an array's blocks were left behind";
}

TEST_F(RuntimeStart, ShutdownNamesTheOwnerOfALeakedBlock) {
  ASSERT_EQ(start({}), 0);
  void* leaked = pool_alloc(owner::index_arrays, 16);
  ASSERT_NE(leaked, nullptr);
  // The result of the shutdown is the owner number of the block left behind, not a general error
  // code.
  EXPECT_EQ(runtime_shutdown(), owner::index_arrays);
  EXPECT_TRUE(pool_is_initialised()) << "nothing is freed when another owner holds the highest block";
  // The pool is still up with the leaked block in it, so it is forced down before the next test
  // starts one.
  pool_shutdown(true);
}

// Each "00**NN" line gives a data file its number and name; start-up makes an integer variable of
// it with the name in capitals, here ARTICULOS = 1 and TICKETS = 2.
constexpr char kDictionary[] = "00**01articulos\r\n01       013 ACODIGO\r\n00**02tickets\r\n01       006 NNUMERO\r\n";

// Gives -1 when no variable has the name (index 0xFFFF), which the tests use to prove that a
// dictionary was not loaded. The work stack is put back to its level on the way out.
std::int16_t integer_variable(const char* name) {
  StackMark mark = work_stack_mark();
  std::int16_t value = -1;
  if (variable_lookup(sv(name)).index != 0xFFFF) value = static_cast<std::int16_t>(state_word_get(variable_lookup(sv(name)).index));
  work_stack_release(mark);
  return value;
}

TEST_F(RuntimeStart, DictionaryFilesBecomeVariables) {
  write("TPDICC.DAT", kDictionary);
  ASSERT_EQ(start({}, 2), 0);
  EXPECT_EQ(integer_variable("ARTICULOS"), 1);
  EXPECT_EQ(integer_variable("TICKETS"), 2);
}

TEST_F(RuntimeStart, ShutdownClosesDataFilesLeftOpen) {
  folder().write("TPDICC.DAT", kDictionary);
  ASSERT_EQ(start({}, 2), 0);
  ASSERT_LT(data_file_open(1, 0), 128);  // a missing file is created
  // The test does not close the file itself, so its blocks can only go, and its index only be
  // written, through the shutdown.
  EXPECT_EQ(runtime_finish(nullptr, 0), 0);
  EXPECT_FALSE(pool_is_initialised()) << "an open file's blocks were left behind";
  EXPECT_TRUE(folder().exists("articulos.DIR")) << "closing writes the index";
}

TEST_F(RuntimeStart, ApplicationNameOptionGivesTheDictionaryPrefix) {
  // The prefix is the first two letters of the name in force: QQ01 leads to QQDICC.DAT, while the
  // built-in TP0001 would look for TPDICC.DAT, which is not there.
  write("QQDICC.DAT", kDictionary);
  ASSERT_EQ(start({"/APNAME=QQ01"}, 2), 0);
  EXPECT_EQ(entry(env::apname), "QQ01");
  EXPECT_EQ(integer_variable("TICKETS"), 2);
}

TEST_F(RuntimeStart, DictionaryInTheProgramFolderWinsOverDpath) {
  write("prog/TPDICC.DAT", kDictionary);
  // The two dictionaries name different files, so the variables tell which one was read: TICKETS
  // exists only in the first, OTRO only in this one.
  write("apps/TPDICC.DAT", "00**01otro\r\n01       013 ACODIGO\r\n");
  std::string line = folder_ + "/prog/tallyra /DPATH='" + folder_ + "/apps'";
  // With the count 0xFFFF and no argument vector, the text is the whole command line, program path
  // included; that path decides the program folder.
  ASSERT_EQ(runtime_start(nullptr, 0xFFFF, sv(line.c_str()), nullptr, sv("TP0001"), sv("Tallyra for Windows"), 2,
                          recording_callback),
            0);
  EXPECT_EQ(integer_variable("TICKETS"), 2);
  EXPECT_EQ(integer_variable("OTRO"), -1) << "the folder of DPATH must not be used";
  std::string expected = folder_ + "/prog";
  // The entry holds the folder with backslashes, so the expected path is turned round before
  // comparing.
  for (char& c : expected) if (c == '/') c = '\\';
  EXPECT_EQ(entry(env::docpath), expected);
}

TEST_F(RuntimeStart, DictionaryIsLookedForOnceMoreInTheApplicationFolder) {
  write("apps/TPDICC.DAT", kDictionary);
  // Kept in a variable because start receives only a pointer to its text. The quotes keep the
  // path's lower-case letters, as an unquoted value is read in capitals.
  std::string dpath = "/DPATH='" + folder_ + "/apps'";
  ASSERT_EQ(start({dpath.c_str()}, 2), 0);
  EXPECT_EQ(integer_variable("TICKETS"), 2);
  std::string expected = folder_ + "/apps";
  for (char& c : expected) if (c == '/') c = '\\';
  EXPECT_EQ(entry(env::docpath), expected);
}

TEST_F(RuntimeStart, MissingDictionary) {
  // Option 2 requires the dictionary, adding 4 tolerates its absence, and 8 requires it only when
  // /APNAME changed the name. The folder holds no dictionary in any of the cases.
  struct Case {
    std::vector<const char*> args;
    std::uint8_t options;
    ResultCode expected;
  } cases[] = {
      {{}, 2, rc::file_not_found},
      {{}, 2 | 4, 0},           // a missing dictionary is allowed
      {{"/APNAME=X"}, 2, rc::load_string_error},  // no two-letter prefix
      {{}, 8, 0},               // only wanted when the name was changed
      {{"/APNAME=QQ01"}, 8, rc::file_not_found},
  };
  for (const Case& c : cases) {
    // Without a callback: the phase 2 event would replace a 156.
    EXPECT_EQ(start(c.args, c.options, nullptr), c.expected) << "options " << int(c.options);
    // Each case needs a fresh pool, also after a start that failed half-way, so whatever the
    // shutdown leaves up is forced down.
    runtime_shutdown();
    if (pool_is_initialised()) pool_shutdown(true);
  }
}

// The first code that is not 0, in the order main, end, shutdown, decides alone, and it becomes
// the exit code only if it is an error. For {0, 5, 200} that code is 5, which is no error, so the
// result is 0 and the 200 is not considered; for {130, 164, 0} it is 130.
TEST(RuntimeExitCode, FirstNonZeroWhenAnError) {
  struct Case {
    ResultCode main, end, shutdown;
    int expected;
  } cases[] = {{0, 0, 0, 0}, {5, 0, 0, 0}, {0, 164, 0, 164}, {130, 164, 0, 130}, {0, 0, 141, 141}, {0, 5, 200, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(runtime_exit_code(c.main, c.end, c.shutdown), c.expected) << c.main << "," << c.end << "," << c.shutdown;
}
}  // namespace
