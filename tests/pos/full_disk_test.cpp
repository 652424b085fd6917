// The till on a full disk, in-process on the headless display with the test driver: a ticket
// that cannot be stored is reported, stays on screen and is closed again once there is room;
// the tickets stored before are untouched, no ticket is stored twice and the register log holds
// whole tickets only. The room runs out on a small tmpfs (filled up by the test) and through
// RLIMIT_FSIZE with SIGXFSZ ignored (in a child process).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_driver.h"
#include "pos/pos_constants.h"
#include "pos/pos_hooks.h"
#include "pos/pos_startup.h"
#include "pos/till_window.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/file_set.h"
#include "runtime/start/runtime_start.h"
#include "runtime/win/text_grid.h"
#include "tests/pos/shop_folder.h"
#include "tests/pos/till_in_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Fills the disk of the folder with a file until nothing more fits.
void fill_disk(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return;
  std::setvbuf(out, nullptr, _IONBF, 0);
  static const char block[4096] = {};
  while (std::fwrite(block, 1, sizeof block, out) == sizeof block) {
  }
  while (std::fwrite(block, 1, 1, out) == 1) {
  }
  std::fclose(out);
}

// The steps a driver runs, with calls back into the test between them.
struct DiskSteps {
  std::string folder;
  std::string filler;
  std::string total_after_failure;  // the display's total when the failed ticket's box was closed
  std::string box_text;
};
DiskSteps g_disk;

void fill(void*) { fill_disk(g_disk.filler); }
void make_room(void*) { std::remove(g_disk.filler.c_str()); }
void close_till(void*) {
  WindowHandle window = till_window();
  if (!window) return;
  StackMark mark = work_stack_mark();
  select_file_set(sv("RESTORE"));
  work_stack_release(mark);
  ui_destroy_window(window);
}


void sell_coffee() {
  ui_driver_click_caption("Cafe con leche");
  ui_driver_click_caption("cta");
}

class FullDisk : public ::testing::Test {
 protected:
  void Prepare(const std::string& folder) {
    ASSERT_NO_FATAL_FAILURE(copy_shipped_shop(folder));
    ASSERT_NO_FATAL_FAILURE(import_demo_articles(folder));
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
  }
  // The ticket numbers stored (one header row each).
  std::vector<int> Tickets(const std::string& folder) {
    ToolRun run = run_tool({"export", "--app", folder, "tickets"}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<int> numbers;
    std::istringstream rows(run.out);
    std::string row;
    std::getline(rows, row);
    while (std::getline(rows, row)) {
      std::string number = row.substr(0, row.find(','));
      if (row.compare(number.size(), 2, ",,") == 0) numbers.push_back(std::stoi(number));
    }
    return numbers;
  }
  void ExpectRefusedSaleStoredOnce(const std::string& folder);
  std::string previous_;
};

// The sale through a refusal: ticket 1 stored, writes refused (block), ticket 2 closed twice in
// vain, writes allowed again (unblock), ticket 2 closed, ticket 3 sold.
void (*g_block)(void*) = nullptr;
void (*g_unblock)(void*) = nullptr;
const char* g_screenshot = nullptr;
void queue_refused_sale() {
  ui_driver_click_caption("pg-");
  sell_coffee();  // ticket 1, stored
  ui_driver_call(g_block, nullptr);
  ui_driver_click_caption("Cortado");
  ui_driver_click_caption("Cafe con leche");
  ui_driver_click_caption("cta");
  ui_driver_wait_top("Alerta de Mensaje Fatal");
  if (g_screenshot) ui_driver_screenshot(g_screenshot);
  ui_driver_key(vk::enter, 0);
  ui_driver_expect_text(2000, "2,80");  // the ticket is still there, whole
  ui_driver_click_caption("cta");      // still refused: reported again
  ui_driver_wait_top("Alerta de Mensaje Fatal");
  ui_driver_key(vk::enter, 0);
  ui_driver_expect_text(2000, "2,80");
  ui_driver_call(g_unblock, nullptr);
  ui_driver_click_caption("cta");  // now it is stored
  ui_driver_expect_text(2000, "");
  sell_coffee();  // and the numbering goes on
  ui_driver_call(close_till, nullptr);
}

void FullDisk::ExpectRefusedSaleStoredOnce(const std::string& folder) {
  EXPECT_EQ(Tickets(folder), (std::vector<int>{1, 2, 3})) << "each ticket once, numbered in turn";
  const std::string log = slurp(folder + "/tpregistry.log");
  for (const char* number : {"Ticket      1 ", "Ticket      2 ", "Ticket      3 "})
    EXPECT_EQ(count_of(log, number), 1u) << number << " in\n" << log;
  EXPECT_EQ(count_of(log, "Cortado"), 1u) << log;
  EXPECT_EQ(count_of(log, "Cafe con leche"), 3u) << log;
  // The update relations counted each sale once: the failed closes were taken back.
  ToolRun articles = run_tool({"export", "--app", folder, "articulos"}, folder);
  EXPECT_NE(articles.out.find("0302,Cafe con leche,1.50,10,,3,4.5,-3"), std::string::npos) << articles.out;
  EXPECT_NE(articles.out.find("0303,Cortado,1.30,10,,1,1.3,-1"), std::string::npos) << articles.out;
}

TEST_F(FullDisk, ATicketThatCannotBeStoredStaysOnScreenAndIsClosedOnceThereIsRoom) {
  SmallDisk disk("2m");
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
  ASSERT_NO_FATAL_FAILURE(Prepare(disk.folder.path));
  g_disk = DiskSteps{disk.folder.path, disk.os("filler"), "", ""};
  g_block = fill;
  g_unblock = make_room;
  g_screenshot = TALLYRA_BINARY_DIR "/screenshots/till-full-disk.png";
  EXPECT_EQ(run_till_queued(queue_refused_sale), "");
  std::filesystem::current_path(previous_);
  previous_.clear();
  ExpectRefusedSaleStoredOnce(disk.folder.path);
}

// The till ends while the disk is still full: its run keeps the mark of an interrupted one, so
// that the next start offers the recovery, and the reorganisation brings back every stored ticket.
TEST_F(FullDisk, ARunEndedOnAFullDiskKeepsItsMarkForTheRecovery) {
  SmallDisk disk("2m");
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
  ASSERT_NO_FATAL_FAILURE(Prepare(disk.folder.path));
  g_disk = DiskSteps{disk.folder.path, disk.os("filler"), "", ""};
  EXPECT_EQ(run_till_queued([] {
              ui_driver_click_caption("pg-");
              sell_coffee();  // ticket 1, stored
              ui_driver_call(fill, nullptr);
              sell_coffee();  // refused
              ui_driver_wait_top("Alerta de Mensaje Fatal");
              ui_driver_key(vk::enter, 0);
              ui_driver_call(close_till, nullptr);
            }),
            "");
  std::filesystem::current_path(previous_);
  previous_.clear();
  EXPECT_EQ(slurp(disk.os("TPFSTAT.DAT")), "1") << "the indexes could not be written: the run is not clean";
  std::remove(disk.os("filler").c_str());
  ToolRun reorg = run_tool({"reorg", "--app", disk.folder.path, "tickets"}, disk.folder.path);
  EXPECT_EQ(reorg.status, 0) << reorg.err;
  std::vector<int> tickets = Tickets(disk.folder.path);
  ASSERT_FALSE(tickets.empty());
  EXPECT_EQ(tickets[0], 1) << "the stored ticket is there";
}

// The shop folder loses its write permission while the till sells (a till run by a user, not by
// root, whom modes do not stop: in a child process that becomes "nobody").
void forbid(void*) { chmod(g_disk.folder.c_str(), 0555); }
void allow(void*) { chmod(g_disk.folder.c_str(), 0777); }

TEST_F(FullDisk, AFolderWithoutWritePermissionIsReportedTheSameWay) {
  TempFolder folder("tallyra-read-only");
  ASSERT_NO_FATAL_FAILURE(Prepare(folder.path));
  ASSERT_EQ(std::system(("chown -R 65534:65534 '" + folder.path + "' && chmod 0777 '" + folder.path + "'").c_str()), 0);
  g_disk = DiskSteps{folder.path, "", "", ""};
  g_block = forbid;
  g_unblock = allow;
  g_screenshot = nullptr;
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::string failure = run_till_queued(queue_refused_sale);
    allow(nullptr);
    std::ofstream("child.failure") << failure;
    _exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status) << folder.read("child.failure");
  std::filesystem::current_path(previous_);
  previous_.clear();
  ExpectRefusedSaleStoredOnce(folder.path);
}

// The configuration form saved on a full disk: the failure is shown and the old file is kept
// whole, with no temporary file left beside it.
TEST_F(FullDisk, TheConfigurationFormKeepsTheOldFile) {
  SmallDisk disk("2m");
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
  ASSERT_NO_FATAL_FAILURE(Prepare(disk.folder.path));
  g_disk = DiskSteps{disk.folder.path, disk.os("filler"), "", ""};
  const std::string before = slurp(disk.os("TPCLCUSR.DAT"));
  std::string failure = run_till_queued([] {
    ui_driver_call(fill, nullptr);
    ui_driver_click_caption("adm");
    ui_driver_wait_top("Menu de Administracion");
    ui_driver_click_caption("Configuracion Usuario");
    ui_driver_wait_top("Configuacion TPV");
    ui_driver_type(" y Cia");
    for (int i = 0; i < 5; ++i) ui_driver_key(vk::tab, 0);
    ui_driver_key(vk::enter, 0);
    ui_driver_wait_top("Alerta de Mensaje Fatal");
    ui_driver_screenshot(TALLYRA_BINARY_DIR "/screenshots/till-configuration-full-disk.png");
    ui_driver_key(vk::enter, 0);
    ui_driver_call(make_room, nullptr);
    ui_driver_call(close_till, nullptr);
  });
  EXPECT_EQ(failure, "");
  std::filesystem::current_path(previous_);
  previous_.clear();
  EXPECT_EQ(slurp(disk.os("TPCLCUSR.DAT")), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.folder.path))
    names.push_back(entry.path().filename().string());
  for (const std::string& name : names)
    EXPECT_EQ(name.find("TPCLCUSR.DAT."), std::string::npos) << "a temporary file was left: " << name;
}

// The register log runs into RLIMIT_FSIZE half-way through a ticket: the ticket is reported and
// kept, the log cut back to its last whole ticket, and the close goes through once the limit is
// raised again. In a child process: the limit is the process's.
rlim_t g_log_limit = 0;
void limit_log(void*) {
  struct stat st {};
  if (::stat("tpregistry.log", &st) != 0) return;
  g_log_limit = static_cast<rlim_t>(st.st_size) + 40;  // room for less than one ticket
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = g_log_limit;
  setrlimit(RLIMIT_FSIZE, &limit);
}
void lift_limit(void*) {
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(FullDisk, TheRegisterLogNeverHoldsHalfATicket) {
  TempFolder folder("tallyra-file-limit");
  ASSERT_NO_FATAL_FAILURE(Prepare(folder.path));
  // Older days of the log, so that it is the largest file the till writes.
  const std::string old_days(30000, 'x');
  folder.write("tpregistry.log", old_days + "\r\n");
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    std::string failure = run_till_queued([] {
      ui_driver_click_caption("pg-");
      sell_coffee();  // ticket 1
      ui_driver_call(limit_log, nullptr);
      ui_driver_click_caption("Cortado");
      ui_driver_click_caption("cta");
      ui_driver_wait_top("Alerta de Mensaje Fatal");
      ui_driver_key(vk::enter, 0);
      ui_driver_expect_text(2000, "1,30");
      ui_driver_call(lift_limit, nullptr);
      ui_driver_click_caption("cta");
      ui_driver_expect_text(2000, "");
      ui_driver_call(close_till, nullptr);
    });
    std::ofstream("child.failure") << failure;
    _exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder.read("child.failure");
  std::filesystem::current_path(previous_);
  previous_.clear();
  EXPECT_EQ(Tickets(folder.path), (std::vector<int>{1, 2}));
  const std::string log = folder.read("tpregistry.log");
  ASSERT_EQ(log.compare(0, old_days.size(), old_days), 0) << "the older days are kept";
  EXPECT_EQ(count_of(log, "Ticket      1 "), 1u) << log.substr(old_days.size());
  EXPECT_EQ(count_of(log, "Ticket      2 "), 1u) << log.substr(old_days.size());
  EXPECT_EQ(count_of(log, "Cortado"), 1u) << log.substr(old_days.size());
  // Nothing torn between the tickets: the log is the old days and two whole tickets.
  const std::string tickets = log.substr(old_days.size() + 2);
  EXPECT_EQ(tickets.find("Ticket      2 "), tickets.find("\n", tickets.find("Cafe con leche")) + 1) << tickets;
}

}  // namespace
