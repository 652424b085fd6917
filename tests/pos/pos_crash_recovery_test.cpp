// A till process selling into a data file is killed with SIGKILL at random moments.
// The next start sees the interrupted run in the run state file, the data file is
// reorganised, and then every record whose insert had returned is present exactly
// once, every key's index holds every live record in order, and the free list holds
// exactly the deleted record numbers.
#include <gtest/gtest.h>
#include <time.h>

#include <map>
#include <random>
#include <string>

#include "runtime/mant/reorganise.h"
#include "tests/pos/selling_till.h"

namespace {
class PosCrashRecovery : public SellingTillTest {
 protected:
  PosCrashRecovery() : SellingTillTest("tallyra-crash", "Crash shop") {}
};

TEST_F(PosCrashRecovery, KilledTillLosesNoReturnedSale) {
  std::mt19937 random(1812);
  std::string program = folder_ + "/tallyra";
  for (int run = 1; run <= 5; ++run) {
    unsigned seed = static_cast<unsigned>(random());
    pid_t child = 0;
    ASSERT_NO_FATAL_FAILURE(StartSelling(std::to_string(run), seed, &child));
    // The kill comes at a random moment once the till is selling.
    WaitForEvents(read("events.log").size() + 800);
    timespec pause{0, static_cast<long>(random() % 160) * 1000000L};
    nanosleep(&pause, nullptr);
    ASSERT_NO_FATAL_FAILURE(KillSelling(child));

    // The next start sees the interrupted run and leaves its mark; the sales file is reorganised.
    ASSERT_EQ(start_till(program), 0) << "run " << run;
    ASSERT_EQ(run_state(), 1) << "the interrupted run must be seen";
    ASSERT_EQ(reorganise_file(kSales, nullptr, nullptr), 0) << "run " << run;

    const std::map<std::string, std::string> events = crash_events(read("events.log"));
    const std::string data = read("ventas.FD");
    CrashRecords records;
    ASSERT_NO_FATAL_FAILURE(crash_scan_records(data, kSalesLength, 8, &records));
    crash_expect_records_match(events, records);
    ASSERT_GT(records.present.size(), static_cast<std::size_t>(run * 5)) << "the till sold too little to test anything";

    ASSERT_LT(data_file_open(kSales, 0), 128);
    ASSERT_NO_FATAL_FAILURE(crash_expect_keys(kSales, data, kSalesLength, {{0, 8}, {8, 20}}, records));
    ASSERT_EQ(data_file_close(kSales), 0);
    ASSERT_NO_FATAL_FAILURE(crash_expect_free_list(read("ventas.DIR"), records, 2));

    // A clean end marks the run ended for the next child.
    EXPECT_EQ(runtime_finish(pos_application_event, 0), 0);
    EXPECT_EQ(read("TPFSTAT.DAT").substr(0, 1), "0");
  }
}
}  // namespace
