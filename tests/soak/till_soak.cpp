// The long day of a till: one process sells N tickets (10,000 unless the first argument says
// otherwise) through the test driver on the headless display, as a shop assistant scanning bar
// codes and touching "prn" would, then runs the cash closing and the period closing. It checks:
// - between tickets, the work stack is back at the level it had after the first ticket;
// - the resident memory at the end is within 10 % of what it was after the first 100 tickets;
// - every ticket is in the register log, with its total;
// - the cash closing's record holds the number of tickets and the sum of their totals;
// - the runtime's end check finds no memory-pool block left behind.
// It prints its figures and exits 0 when every check held, 1 otherwise. scripts/soak.sh runs it;
// CTest runs a short day with --no-memory-check (a sanitizer build keeps freed memory for a while,
// so its resident size says nothing about leaks).
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "tools/tool_export.h"
#include "tools/tool_import.h"

namespace {

struct Article {
  std::string barcode;
  long cents;
};

struct Soak {
  int tickets = 10000;
  int checked = 0;              // tickets after which the work stack was looked at
  StackMark base = 0xFFFF;      // the level after the first ticket
  int stack_faults = 0;
  long rss_after_100 = 0;       // KiB
  long rss_at_end = 0;          // after the last ticket, with the day's tickets in the files
  long rss_after_run = 0;       // after both closings, when the tickets file is empty again
  long rss_after_trim = 0;      // the same once the C library has handed its free memory back
  long expected_cents = 0;
  int register_tickets = 0;      // the register when the last ticket was sold: its tickets,
  int register_missing = 0;      // the numbers 1..N not there exactly once,
  long register_cents = 0;       // and the sum of the tickets' totals
  std::vector<std::string> failures;
};

Soak g_soak;
constexpr int kAfterClosing = 10;  // tickets sold between the cash closing and the period closing

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void check_stack(void*);
void close_till(void*);
void answer_closing(const char* closing, int questions);

const std::vector<Article>* g_articles = nullptr;

// Queues the steps of ticket t (0-based): a scan, "prn", the seller, then the check that queues the
// next ticket, the closings in their places and finally the end of the day.
void queue_ticket(int t) {
  if (t == g_soak.tickets + kAfterClosing) {
    // The period closing over the tickets sold since: its record, the register printed and deleted.
    answer_closing("Cierre Periodo", 3);
    ui_driver_call(close_till, nullptr);
    return;
  }
  if (t == g_soak.tickets) {
    // The cash closing: stored, then the history printed and the questions answered yes.
    answer_closing("Cierre Caja", 2);
  }
  const Article& a = (*g_articles)[static_cast<std::size_t>(t) % g_articles->size()];
  if (t < g_soak.tickets) g_soak.expected_cents += a.cents;
  ui_driver_scan(a.barcode.c_str());
  ui_driver_click_caption("prn");
  ui_driver_wait_top("Atendido por");
  ui_driver_key(vk::down, 0);
  ui_driver_key(vk::enter, 0);
  ui_driver_call(check_stack, nullptr);
}

// The register: one header line per ticket, numbered 1 to N, whose totals add up to what was sold.
void read_register(const std::string& text) {
  std::istringstream lines(text);
  std::vector<char> seen(static_cast<std::size_t>(g_soak.tickets) + 1, 0);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Ticket", 0) != 0) continue;
    ++g_soak.register_tickets;
    int number = std::atoi(line.c_str() + 6);
    if (number >= 1 && number <= g_soak.tickets) seen[static_cast<std::size_t>(number)]++;
    std::string amount = line.substr(line.find_last_of(' ') + 1);
    for (char& c : amount)
      if (c == ',') c = '.';
    g_soak.register_cents += std::lround(std::atof(amount.c_str()) * 100);
  }
  for (int n = 1; n <= g_soak.tickets; ++n) g_soak.register_missing += seen[static_cast<std::size_t>(n)] != 1;
}

void check_stack(void*) {
  ++g_soak.checked;
  StackMark now = work_stack_mark();
  if (g_soak.base == 0xFFFF) g_soak.base = now;
  else if (now != g_soak.base) ++g_soak.stack_faults;
  if (g_soak.checked == 100) {
    malloc_trim(0);
    g_soak.rss_after_100 = resident_kib();
  }
  if (g_soak.checked == g_soak.tickets) {
    g_soak.rss_at_end = resident_kib();
    read_register(read_file("tpregistry.log"));
  }
  queue_ticket(g_soak.checked);
}

// The end of the day: the till closes as after a confirmed disconnect.
void close_till(void*) {
  g_soak.rss_after_run = resident_kib();
  malloc_trim(0);
  g_soak.rss_after_trim = resident_kib();
  WindowHandle window = till_window();
  if (!window) return;
  StackMark mark = work_stack_mark();
  select_file_set(sv("RESTORE"));
  work_stack_release(mark);
  ui_destroy_window(window);
}

// The articles of the demo price list that carry a bar code, with their prices in cents.
std::vector<Article> scanned_articles(const std::string& csv) {
  std::vector<Article> articles;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() < 5 || cells[4].empty() || cells[4] == "\r") continue;
    long cents = std::lround(std::atof(cells[2].c_str()) * 100);
    articles.push_back({cells[4], cents});
  }
  return articles;
}

// Runs tallyra-tool export of a data file in-process; the CSV text.
std::string export_file(const std::string& folder, const char* file) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  FILE* err = std::fopen("/dev/null", "w");
  const char* argv[] = {"--app", folder.c_str(), file};
  tool_export("till_soak", 3, argv, out, err);
  std::fclose(err);
  std::fclose(out);
  std::string csv(text, size);
  std::free(text);
  return csv;
}

// Opens the administration menu, starts a closing and answers its questions with the default (yes).
void answer_closing(const char* closing, int questions) {
  ui_driver_click_caption("adm");
  ui_driver_wait_top("Menu de Administracion");
  ui_driver_click_caption(closing);
  for (int q = 0; q < questions; ++q) {
    ui_driver_wait_top("Solicitud de Informaci\xF3n");  // the driver takes Windows-1252
    ui_driver_key(vk::enter, 0);
  }
}

void expect(bool holds, const std::string& what) {
  if (!holds) g_soak.failures.push_back(what);
}

}  // namespace

int main(int argc, char** argv) {
  bool memory_check = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-memory-check") memory_check = false;
    else g_soak.tickets = std::atoi(argv[i]);
  }
  if (g_soak.tickets < 100) g_soak.tickets = 100;
  const std::string source = TALLYRA_SOURCE_DIR "/shop";
  char pattern[] = "/tmp/tallyra-soak-XXXXXX";
  if (!mkdtemp(pattern)) return std::perror("mkdtemp"), 1;
  const std::string folder = pattern;
  std::error_code error;
  std::filesystem::copy(source, folder, std::filesystem::copy_options::recursive, error);
  if (error) return std::fprintf(stderr, "the shop cannot be copied: %s\n", error.message().c_str()), 1;
  const std::string prices = folder + "/demo_articles.csv";
  const char* import_argv[] = {"--app", folder.c_str(), "articulos", prices.c_str()};
  if (tool_import("till_soak", 4, import_argv, stdout, stderr) != 0) return 1;
  const std::vector<Article> articles = scanned_articles(read_file(prices));
  if (articles.empty()) return std::fprintf(stderr, "no article has a bar code\n"), 1;
  if (chdir(folder.c_str()) != 0) return std::perror("chdir"), 1;

  UiConfig config{};
  config.display = DisplayKind::headless;
  config.width = 1024;
  config.height = 768;
  config.title = kPosDescription;
  if (!ui_init(config)) return std::fprintf(stderr, "no headless display\n"), 1;
  // Each ticket's steps are queued when the one before it has been sold, so that the queue of
  // steps stays short and the memory measured is the till's.
  g_articles = &articles;
  queue_ticket(0);

  pool_configure(kPosStackSize, 0xFFFF);
  set_text_grid(kPosGridColumns, kPosGridRows, true);
  set_grid_margins(0, 0, 0, 0);
  if (pool_init() != 0) return 1;
  pos_install_hooks();
  const char* till_argv[] = {"tallyra"};
  ResultCode code = runtime_start(nullptr, 1, sv(""), till_argv, sv(kPosIdentifier), sv(kPosDescription),
                                  kPosStartOptions, pos_application_event);
  expect(code == 0, "the till did not start: " + std::to_string(code));
  ResultCode main_result = code == 0 ? build_main_window(sv(kPosMainWindow)) : code;
  ResultCode end_result = pos_application_event(3);
  ResultCode shutdown_result = runtime_shutdown();
  std::string driver_failure = ui_driver_failure();
  ui_driver_reset();
  ui_shutdown();

  expect(driver_failure.empty(), "the driver stopped: " + driver_failure);
  expect(main_result < 128 && end_result < 128, "the till ended with " + std::to_string(main_result) + "/" +
                                                    std::to_string(end_result));
  expect(shutdown_result == 0, "the end check found a pool block of owner " + std::to_string(shutdown_result));
  expect(g_soak.checked == g_soak.tickets + kAfterClosing, "only " + std::to_string(g_soak.checked) + " tickets were sold");
  expect(g_soak.stack_faults == 0, std::to_string(g_soak.stack_faults) + " tickets left the work stack off its base");
  // The data files are held in memory while they are open, so the memory grows with the day's
  // tickets; once the closings have emptied the tickets file it must be back where it was. Both
  // figures are taken after the C library has handed its free memory back to the system (it keeps
  // freed blocks otherwise, which says nothing about leaks); the untrimmed figure is printed too.
  expect(!memory_check || g_soak.rss_after_trim <= g_soak.rss_after_100 * 11 / 10,
         "resident memory after the run is " + std::to_string(g_soak.rss_after_trim) + " KiB against " +
             std::to_string(g_soak.rss_after_100) + " KiB after 100 tickets");
  expect(g_soak.register_tickets == g_soak.tickets && g_soak.register_missing == 0,
         "the register holds " + std::to_string(g_soak.register_tickets) + " tickets, " +
             std::to_string(g_soak.register_missing) + " numbers missing or repeated");
  expect(g_soak.register_cents == g_soak.expected_cents,
         "the register's totals add up to " + std::to_string(g_soak.register_cents) + " cents");
  // The printed history of closings: the cash closing's line holds the tickets and their total.
  const std::string printed = read_file(folder + "/ticket.txt");
  char total[32];
  std::snprintf(total, sizeof total, "%ld,%02ld", g_soak.expected_cents / 100, g_soak.expected_cents % 100);
  bool history_holds = false;
  std::istringstream printed_lines(printed.substr(printed.find("Historial de cierres de caja") == std::string::npos
                                                      ? printed.size()
                                                      : printed.find("Historial de cierres de caja")));
  for (std::string line; std::getline(printed_lines, line);) {
    std::istringstream words(line);
    std::string number, date, time, kind, count, amount;
    if (!(words >> number >> date >> time >> kind >> count >> amount)) continue;
    if (amount.back() == '\r') amount.pop_back();
    if (kind == "C" && count == std::to_string(g_soak.tickets) && amount == total) history_holds = true;
  }
  expect(history_holds, "the printed history has no cash closing of " + std::to_string(g_soak.tickets) +
                            " tickets and " + total);
  expect(printed.find("Cierre de periodo") != std::string::npos, "the period closing printed no register");
  expect(!std::filesystem::exists(folder + "/tpregistry.log"), "the period closing kept the register");
  const std::string caja = export_file(folder, "caja");
  expect(caja.find(",P," + std::to_string(kAfterClosing) + ",") != std::string::npos,
         "the period closing's record does not hold the " + std::to_string(kAfterClosing) + " later tickets: " + caja);

  std::printf("tickets sold          %d\n", g_soak.checked);
  std::printf("work stack base       %u (faults %d)\n", static_cast<unsigned>(g_soak.base), g_soak.stack_faults);
  std::printf("resident after 100    %ld KiB\n", g_soak.rss_after_100);
  std::printf("resident at the end   %ld KiB (last ticket), %ld KiB (after the closings), %ld KiB (trimmed)\n",
              g_soak.rss_at_end, g_soak.rss_after_run, g_soak.rss_after_trim);
  std::printf("expected total        %s\n", total);
  std::printf("register tickets      %d\n", g_soak.register_tickets);
  std::printf("end check             %s\n", shutdown_result == 0 ? "no block left" : "blocks left");
  for (const std::string& failure : g_soak.failures) std::printf("FAILED: %s\n", failure.c_str());
  std::filesystem::remove_all(folder, error);
  return g_soak.failures.empty() ? 0 : 1;
}
