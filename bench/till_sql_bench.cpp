// Tickets per second of tills selling at once on one PostgreSQL database (1, 2, 4 and 8 till
// processes, each in a shop folder of its own), beside one till on the data files on disk. Each
// till runs an input script of ticket after ticket: an article touch and "cta" (numbered, stored
// with its update relations, registered, drawer), on the headless display; each till sells an
// article of its own, or all of them one article (its counters' row a point they queue at).
// Durability is the same on both sides: a till on the files forces the ticket file to the disk
// (fsync) before a ticket's save answers; the server is a private PostgreSQL 15 as a shop would
// run it (fsync and synchronous_commit on, the defaults; shared_buffers 256MB) on the same disk,
// reached over its Unix socket, and a ticket is one transaction whose COMMIT waits for the WAL
// flush. A run's time is the wall time until the last till has ended, less that of the same
// tills with no tickets (start-up and end). TALLYRA_BENCH_TICKETS sets the tickets per till (300).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/private_postgres.h"

namespace {
using Clock = std::chrono::steady_clock;

const char* const kOwn[] = {"Cafe solo", "Capuchino", "Chocolate", "Zumo naranja", "Te", "Cortado", "Refresco", "Cerveza"};

int tickets_per_till() {
  const char* wanted = std::getenv("TALLYRA_BENCH_TICKETS");
  const int n = wanted ? std::atoi(wanted) : 0;
  return n > 0 ? n : 300;
}

void run_or_die(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::abort();
  }
}

// A till's shop folder: the shipped shop (configuration, templates), articles on disk when asked.
struct Folder {
  std::string path;
  explicit Folder(bool articles) {
    char pattern[] = "/tmp/tallyra-sqlbench-XXXXXX";
    path = mkdtemp(pattern);
    std::filesystem::copy(TALLYRA_SOURCE_DIR "/shop", path, std::filesystem::copy_options::recursive);
    if (articles)
      run_or_die("'" TALLYRA_BINARY_DIR "/tools/tallyra-tool' import --app '" + path + "' articulos '" + path +
                 "/demo_articles.csv' >/dev/null");
  }
  ~Folder() { std::filesystem::remove_all(path); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path + "/" + name) << text; }
};

// One-line tickets: of the till's own article, or (shared) of the article every till sells, whose
// row each ticket's unit then holds until its commit.
std::string sales(std::size_t k, int tickets, bool shared) {
  const std::string article = shared ? "Cafe con leche" : kOwn[k % 8];
  std::string text = "click \"pg-\"\n";
  for (int i = 0; i < tickets; ++i) text += "click \"" + article + "\"\nclick \"cta\"\n";
  return text;
}

// Starts every till on its script at once and waits for all; the wall seconds.
double run_tills(const std::vector<Folder*>& folders, const std::string& script) {
  std::vector<pid_t> tills;
  const auto start = Clock::now();
  for (std::size_t k = 0; k < folders.size(); ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folders[k]->path.c_str()) != 0 || !freopen("/dev/null", "w", stdout) ||
          !freopen((folders[k]->path + "/till.stderr").c_str(), "w", stderr))
        _exit(120);
      execl(TALLYRA_BINARY_DIR "/pos/tallyra", "tallyra", "--headless", "--script", script.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    tills.push_back(pid);
  }
  bool failed = false;
  for (pid_t pid : tills) {
    int status = 0;
    waitpid(pid, &status, 0);
    failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed) {
    std::fprintf(stderr, "a till failed; see %s/till.stderr\n", folders[0]->path.c_str());
    std::abort();
  }
  return seconds;
}

// The tills of one run sell `each` tickets; the seconds of the selling alone.
double sell(std::vector<Folder*>& folders, int each, bool shared) {
  for (std::size_t k = 0; k < folders.size(); ++k) {
    folders[k]->write("sell.script", sales(k, each, shared));
    folders[k]->write("idle.script", "# start and end\n");
  }
  const double idle = run_tills(folders, "idle.script");
  return run_tills(folders, "sell.script") - idle;
}

void report(benchmark::State& state, double seconds, int tickets) {
  state.SetIterationTime(seconds / tickets);
  state.counters["tickets_per_s"] = tickets / seconds;
  state.counters["tickets"] = tickets;
}

// n tills on one database (the articles pushed from a shop folder, as a shop moving to the
// server does); the second argument 1: every ticket of every till sells the same article.
void BM_TillsOnOneDatabase(benchmark::State& state) {
  const std::size_t tills = static_cast<std::size_t>(state.range(0));
  const bool shared = state.range(1) != 0;
  const int each = tickets_per_till();
  PrivatePostgres server(true);
  if (!server.start()) {
    state.SkipWithError(server.why().c_str());
    return;
  }
  int databases = 0;
  for (auto _ : state) {
    const std::string database = "bench" + std::to_string(++databases);
    if (!server.create_database(database)) std::abort();
    Folder master(true);
    setenv("DATABASE_HOST", server.host().c_str(), 1);
    setenv("DATABASE_DBNAME", database.c_str(), 1);
    setenv("DATABASE_USER", server.user().c_str(), 1);
    setenv("DATABASE_PASSW", server.password().c_str(), 1);
    run_or_die("cd '" + master.path + "' && '" TALLYRA_BINARY_DIR "/tools/tallyra-tool' sql push --app . >/dev/null");
    std::vector<Folder> owned;
    owned.reserve(tills);
    for (std::size_t k = 0; k < tills; ++k) owned.emplace_back(false);
    std::vector<Folder*> folders;
    for (Folder& f : owned) folders.push_back(&f);
    const double seconds = sell(folders, each, shared);
    const std::string stored = server.psql("SELECT count(*) FROM tickets WHERE trim(\"N_LINE\") = ''", database);
    for (const char* name : {"DATABASE_HOST", "DATABASE_DBNAME", "DATABASE_USER", "DATABASE_PASSW"}) unsetenv(name);
    // Every ticket really reached the server.
    if (std::atoi(stored.c_str()) != static_cast<int>(tills) * each) {
      std::fprintf(stderr, "stored %s of %d tickets\n", stored.c_str(), static_cast<int>(tills) * each);
      std::abort();
    }
    report(state, seconds, static_cast<int>(tills) * each);
  }
}
BENCHMARK(BM_TillsOnOneDatabase)
    ->ArgNames({"tills", "shared"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);

// One till on the data files on disk, the same script.
void BM_OneTillOnFiles(benchmark::State& state) {
  const int each = tickets_per_till();
  for (auto _ : state) {
    Folder shop(true);
    std::vector<Folder*> folders{&shop};
    report(state, sell(folders, each, false), each);
  }
}
BENCHMARK(BM_OneTillOnFiles)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);
}  // namespace
