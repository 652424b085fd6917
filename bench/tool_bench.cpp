// Whole processes side by side with the sqlite3 command-line shell, each timed from its spawn
// (posix_spawn, no shell) to its exit:
//   Import  100,000 generated articles (codes 000000..099999, "Articulo N", a price like 12.25,
//           VAT 21, a unique 13-digit bar code, a small stock).
//           Ours: "tallyra-tool import --app SHOP articulos FILE.csv --no-relations" into a fresh
//           copy of the shipped shop (copied before the timing): the CSV read and parsed, every
//           record written with its two keys (code and bar code) and the files synced once at
//           the close.
//           sqlite3: "sqlite3 DB" creating articulos (the code as PRIMARY KEY of a WITHOUT ROWID
//           table, an index on the bar code), then ".mode csv" and ".import" of the same rows (no
//           header line) into a fresh database: the shell's defaults, one transaction for the
//           import, journal DELETE, synchronous FULL.
//   Start   "tallyra-tool eval '1+1'" and "tallyra-tool --help" against "sqlite3 :memory:
//           'select 1'": start-up, the one piece of work, the output written, the exit.
// Each run's output goes to a file that is checked after the run (the records stored, the rows
// in the table, the value printed). The files live in a fresh folder under the current one (run
// it from a folder on a real disk). Without sqlite3 on PATH its side is skipped. A summary of the
// costs and their ratio is printed at the end; with --benchmark_repetitions it takes the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_summary.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kArticles = 100000;
const char kTool[] = TALLYRA_BINARY_DIR "/tools/tallyra-tool";

std::string g_root;     // the fresh folder of this run
std::string g_sqlite3;  // the shell's path, empty when it is not on PATH

std::string find_on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The articles as CSV, once with the header line (ours) and once without (sqlite3's .import into
// the table already made).
void write_articles() {
  std::ofstream with_header(g_root + "/articulos.csv");
  std::ofstream rows(g_root + "/articulos-rows.csv");
  with_header << "CODIGO,REFERENCIA,PRECIO,IVA,BARRAS,STOCK\n";
  char line[128];
  for (int i = 0; i < kArticles; ++i) {
    std::snprintf(line, sizeof line, "%06d,Articulo %d,%d.%02d,21,%013lld,%d\n", i, i, 1 + i % 97, i % 100,
                  8410000000000LL + i, i % 50);
    with_header << line;
    rows << line;
  }
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs args[0] with its arguments, standard input from /dev/null, standard output into `out`,
// errors to /dev/null; the seconds from the spawn to the exit, or -1 when it did not start or
// did not exit with 0. Everything but the spawn and the wait is made before the clock starts.
double run_process(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  auto start = Clock::now();
  bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  bool exited = started && waitpid(pid, &status, 0) == pid;
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Times one run into the state; false (the benchmark stopped with the error) when it failed or
// its output is not `expected`.
bool timed_run(benchmark::State& state, const std::vector<std::string>& args, const std::string& expected) {
  const std::string out = g_root + "/out.txt";
  double seconds = run_process(args, out);
  if (seconds < 0) {
    state.SkipWithError((args[0] + " failed").c_str());
    return false;
  }
  state.SetIterationTime(seconds);
  if (read_text(out) != expected) {
    state.SkipWithError((args[0] + " printed " + read_text(out)).c_str());
    return false;
  }
  return true;
}

bool have_sqlite3(benchmark::State& state) {
  if (!g_sqlite3.empty()) return true;
  state.SkipWithError("sqlite3 is not on PATH");
  return false;
}

void BM_Import_Tallyra(benchmark::State& state) {
  const std::string shop = g_root + "/shop";
  const std::string stored = std::to_string(kArticles) + " records stored, 0 rows refused\n";
  for (auto _ : state) {
    std::filesystem::remove_all(shop);
    std::filesystem::copy(TALLYRA_SOURCE_DIR "/shop", shop, std::filesystem::copy_options::recursive);
    sync();  // the copy's writes are not left to the timed run
    if (!timed_run(state,
                   {kTool, "import", "--app", shop, "articulos", g_root + "/articulos.csv", "--no-relations"},
                   stored))
      break;
  }
}
BENCHMARK(BM_Import_Tallyra)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import_Sqlite3(benchmark::State& state) {
  if (!have_sqlite3(state)) return;
  const std::string db = g_root + "/articulos.db";
  const std::string count = g_root + "/count.txt";
  for (auto _ : state) {
    std::filesystem::remove(db);
    sync();
    if (!timed_run(state,
                   {g_sqlite3, db,
                    "CREATE TABLE articulos(codigo TEXT PRIMARY KEY, referencia TEXT, precio REAL, iva INTEGER, "
                    "barras TEXT, stock INTEGER) WITHOUT ROWID; CREATE INDEX articulos_barras ON articulos(barras);",
                    ".mode csv", ".import \"" + g_root + "/articulos-rows.csv\" articulos"},
                   ""))
      break;
    // Every row reached the table with its own bar code.
    if (run_process({g_sqlite3, db, "SELECT count(*), count(DISTINCT barras) FROM articulos"}, count) < 0 ||
        read_text(count) != std::to_string(kArticles) + "|" + std::to_string(kArticles) + "\n") {
      state.SkipWithError(("the table holds " + read_text(count)).c_str());
      break;
    }
  }
}
BENCHMARK(BM_Import_Sqlite3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartEval_Tallyra(benchmark::State& state) {
  for (auto _ : state)
    if (!timed_run(state, {kTool, "eval", "1+1"}, "N 200\n")) break;
}
BENCHMARK(BM_StartEval_Tallyra)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StartHelp_Tallyra(benchmark::State& state) {
  const std::string usage = g_root + "/usage.txt";
  // The usage text of a run before the timing is what each timed run must print again.
  if (run_process({kTool, "--help"}, usage) < 0 || read_text(usage).empty()) {
    state.SkipWithError("tallyra-tool --help failed");
    return;
  }
  for (auto _ : state)
    if (!timed_run(state, {kTool, "--help"}, read_text(usage))) break;
}
BENCHMARK(BM_StartHelp_Tallyra)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StartSelect1_Sqlite3(benchmark::State& state) {
  if (!have_sqlite3(state)) return;
  for (auto _ : state)
    if (!timed_run(state, {g_sqlite3, ":memory:", "select 1"}, "1\n")) break;
}
BENCHMARK(BM_StartSelect1_Sqlite3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A kept cost in milliseconds, or 0 when the benchmark did not run or failed.
double ms(const BenchSummaryReporter& reporter, const char* name) {
  const BenchCost* cost = reporter.find(name);
  return cost ? cost->real_time : 0;
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "tool_bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_root = std::filesystem::absolute(pattern).string();
  g_sqlite3 = find_on_path("sqlite3");
  if (g_sqlite3.empty()) std::printf("sqlite3 is not on PATH: its side is skipped\n");
  write_articles();
  benchmark::Initialize(&argc, argv);
  BenchSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  struct Row {
    const char* label;
    const char* ours;
    const char* peer;
  };
  const Row rows[] = {{"import 100,000 articles", "BM_Import_Tallyra", "BM_Import_Sqlite3"},
                      {"eval '1+1' : select 1", "BM_StartEval_Tallyra", "BM_StartSelect1_Sqlite3"},
                      {"--help : select 1", "BM_StartHelp_Tallyra", "BM_StartSelect1_Sqlite3"}};
  std::printf("\nWhole process, start to exit, in milliseconds\n");
  std::printf("%-26s %12s %12s %9s\n", "", "tallyra ms", "sqlite3 ms", "ratio");
  for (const Row& row : rows) {
    double ours = ms(reporter, row.ours), peer = ms(reporter, row.peer);
    if (ours > 0 && peer > 0)
      std::printf("%-26s %12.3f %12.3f %8.2fx\n", row.label, ours, peer, peer / ours);
    else if (ours > 0)
      std::printf("%-26s %12.3f %12s %9s\n", row.label, ours, "-", "-");
  }
  std::printf("(ratio: sqlite3's cost over ours; above 1 we are faster)\n");
  benchmark::Shutdown();
  std::filesystem::remove_all(g_root);
  return 0;
}
