// Data files side by side with SQLite on 100,000 article-like records (a 13-character
// code as key 1, a 40-character name as key 2, price, VAT, stock): inserting them in
// random key order, finding each by key 1 in random order, a full scan in key order,
// updating 10% (with a key 2 change) and deleting 10%.
//
// SQLite gets a table with the same fields, an index per key, the WAL journal with
// synchronous=NORMAL, prepared statements and one transaction per insert, as our
// records are written through one by one. The files live in a fresh folder under the
// current one (run it from a folder on a real disk). A summary of the rates and their
// ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/start/layer_install.h"
#include "runtime/startup/environment_store.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kChanged = kRecords / 10;
constexpr std::uint16_t kArticles = 1;

struct Article {
  std::string code;   // 13 characters
  std::string name;   // up to 40 characters
  std::string price;  // "12.34"
  std::string vat;    // "21"
  std::string stock;  // "120"
  std::int64_t price_cents;
  int vat_rate;
  int stock_count;
};

struct Workload {
  std::vector<Article> articles;       // in random code order (the insert order)
  std::vector<int> find_order;         // a random order of all of them
  std::vector<int> changed;            // 10% to update
  std::vector<std::string> new_names;  // their new names (key 2 changes)
  std::vector<int> deleted;            // another 10% to delete
};

const Workload& workload() {
  static Workload w = [] {
    Workload w;
    std::mt19937_64 random(42);
    static const char* const words[] = {"ACEITE", "ARROZ", "AZUCAR", "CAFE", "CERVEZA", "CHOCOLATE", "GALLETAS",
                                        "HARINA", "LECHE", "PAN", "QUESO", "SAL", "TOMATE", "VINO", "YOGUR", "ZUMO"};
    std::vector<std::uint64_t> codes;
    std::map<std::uint64_t, bool> seen;
    while (codes.size() < kRecords) {
      std::uint64_t code = 8400000000000ull + random() % 100000000000ull;
      if (seen.emplace(code, true).second) codes.push_back(code);
    }
    for (int i = 0; i < kRecords; ++i) {
      Article a;
      a.code = std::to_string(codes[i]);
      a.name = std::string(words[random() % 16]) + " " + words[random() % 16] + " " + std::to_string(random() % 1000000);
      a.price_cents = static_cast<std::int64_t>(random() % 100000);
      char price[32];
      std::snprintf(price, sizeof price, "%lld.%02lld", static_cast<long long>(a.price_cents / 100),
                    static_cast<long long>(a.price_cents % 100));
      a.price = price;
      a.vat_rate = (random() % 3 == 0) ? 10 : 21;
      a.vat = std::to_string(a.vat_rate);
      a.stock_count = static_cast<int>(random() % 1000);
      a.stock = std::to_string(a.stock_count);
      w.articles.push_back(a);
    }
    w.find_order.resize(kRecords);
    for (int i = 0; i < kRecords; ++i) w.find_order[i] = i;
    std::shuffle(w.find_order.begin(), w.find_order.end(), random);
    w.changed.assign(w.find_order.begin(), w.find_order.begin() + kChanged);
    w.deleted.assign(w.find_order.begin() + kChanged, w.find_order.begin() + 2 * kChanged);
    std::shuffle(w.find_order.begin(), w.find_order.end(), random);
    for (int i = 0; i < kChanged; ++i) w.new_names.push_back("RENAMED " + std::to_string(random() % 10000000));
    return w;
  }();
  return w;
}

// Rates per operation and engine, for the summary.
std::map<std::string, std::map<std::string, double>>& rates() {
  static std::map<std::string, std::map<std::string, double>> r;
  return r;
}

std::string g_root;  // the bench's own folder

std::string fresh_folder(const std::string& name) {
  std::string folder = g_root + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// ---- Tallyra ----

void runtime_up(const std::string& folder) {
  pool_configure(512, 0xFFFF);
  pool_init();
  runtime_install_layers();
  value_tables_init();
  env_init();
  system_variables_init();
  std::filesystem::current_path(folder);
  std::ofstream dictionary(folder + "/BDDICC.DAT", std::ios::binary);
  dictionary << "00**01ARTICULOS\r\n"
             << "00       013 ACODIGO\r\n"
             << "00       040 ANOMBRE\r\n"
             << "00       010 2PRECIO\r\n"
             << "00       005 2IVA\r\n"
             << "00       008 NSTOCK\r\n"
             << "31<0001013>\r\n"
             << "31<0014040>\r\n";
  dictionary.close();
  if (load_dictionary(sv(folder), sv("BD"), sv("")) != 0) std::abort();
}

void runtime_down() {
  data_files_close_all();
  dictionary_reset();
  std::filesystem::current_path(g_root);
  env_free();
  value_tables_free_all();
  pool_shutdown(true);
}

void tallyra_fill(const Article& a) {
  write_field(kArticles, 1, sv(a.code));
  write_field(kArticles, 2, sv(a.name));
  write_field(kArticles, 3, sv(a.price));
  write_field(kArticles, 4, sv(a.vat));
  write_field(kArticles, 5, sv(a.stock));
}

void tallyra_insert_all() {
  for (const Article& a : workload().articles) {
    StackMark mark = work_stack_mark();
    tallyra_fill(a);
    if (data_file_insert(kArticles) >= 128) std::abort();
    work_stack_release(mark);
  }
}

// A folder holding the 100,000 records, made once and copied for each benchmark.
std::string tallyra_template() {
  static std::string folder = [] {
    std::string f = fresh_folder("tallyra-template");
    runtime_up(f);
    data_file_open(kArticles, 0);
    tallyra_insert_all();
    runtime_down();
    return f;
  }();
  return folder;
}

std::string tallyra_populated(const std::string& name) {
  std::string folder = fresh_folder(name);
  for (const auto& entry : std::filesystem::directory_iterator(tallyra_template()))
    std::filesystem::copy(entry.path(), folder + "/" + entry.path().filename().string());
  runtime_up(folder);
  if (data_file_open(kArticles, 0) >= 128) std::abort();
  return folder;
}

void BM_TallyraInsert(benchmark::State& state) {
  std::string folder = fresh_folder("tallyra-insert");
  runtime_up(folder);
  data_file_open(kArticles, 0);
  for (auto _ : state) tallyra_insert_all();
  state.SetItemsProcessed(kRecords);
  if (data_file_live_count(kArticles) != kRecords) state.SkipWithError("records missing");
  runtime_down();
}

void BM_TallyraFind(benchmark::State& state) {
  tallyra_populated("tallyra-find");
  const Workload& w = workload();
  int found = 0;
  for (auto _ : state) {
    for (int i : w.find_order) {
      if (data_file_find(kArticles, 1, sv(w.articles[i].code), 0) == 0) ++found;
      benchmark::DoNotOptimize(record_buffer(kArticles, 1).pointer[20]);
    }
  }
  state.SetItemsProcessed(kRecords);
  if (found != kRecords) state.SkipWithError("not every record found");
  runtime_down();
}

void BM_TallyraScan(benchmark::State& state) {
  tallyra_populated("tallyra-scan");
  int seen = 0;
  for (auto _ : state) {
    set_current_key(kArticles, 1);
    for (ResultCode s = data_file_move(kArticles, move_code::first); s == 0; s = data_file_move(kArticles, move_code::next)) {
      benchmark::DoNotOptimize(record_buffer(kArticles, 1).pointer[20]);
      ++seen;
    }
  }
  state.SetItemsProcessed(kRecords);
  if (seen != kRecords) state.SkipWithError("scan incomplete");
  runtime_down();
}

void BM_TallyraUpdate(benchmark::State& state) {
  tallyra_populated("tallyra-update");
  const Workload& w = workload();
  for (auto _ : state) {
    for (int n = 0; n < kChanged; ++n) {
      StackMark mark = work_stack_mark();
      const Article& a = w.articles[w.changed[n]];
      if (data_file_find(kArticles, 1, sv(a.code), 0) != 0) std::abort();
      write_field(kArticles, 2, sv(w.new_names[n]));
      write_field(kArticles, 5, sv("7"));
      if (data_file_update(kArticles) >= 128) std::abort();
      work_stack_release(mark);
    }
  }
  state.SetItemsProcessed(kChanged);
  runtime_down();
}

void BM_TallyraDelete(benchmark::State& state) {
  tallyra_populated("tallyra-delete");
  const Workload& w = workload();
  for (auto _ : state) {
    for (int i : w.deleted) {
      if (data_file_find(kArticles, 1, sv(w.articles[i].code), 0) != 0) std::abort();
      if (data_file_delete(kArticles, 0) >= 128) std::abort();
    }
  }
  state.SetItemsProcessed(kChanged);
  if (data_file_live_count(kArticles) != kRecords - kChanged) state.SkipWithError("wrong count");
  runtime_down();
}

// ---- SQLite ----

sqlite3* sqlite_open(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) std::abort();
  return statement;
}

void sqlite_insert_all(sqlite3* db) {
  sqlite3_stmt* insert = prepare(db, "INSERT INTO articulos(codigo, nombre, precio, iva, stock) VALUES (?1, ?2, ?3, ?4, ?5)");
  for (const Article& a : workload().articles) {
    sqlite3_bind_text(insert, 1, a.code.data(), static_cast<int>(a.code.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, a.name.data(), static_cast<int>(a.name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 3, a.price_cents);
    sqlite3_bind_int(insert, 4, a.vat_rate);
    sqlite3_bind_int(insert, 5, a.stock_count);
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

sqlite3* sqlite_create(const std::string& folder) {
  sqlite3* db = sqlite_open(folder + "/articulos.db");
  sqlite3_exec(db,
               "CREATE TABLE articulos(codigo TEXT, nombre TEXT, precio INTEGER, iva INTEGER, stock INTEGER);"
               "CREATE INDEX articulos_codigo ON articulos(codigo);"
               "CREATE INDEX articulos_nombre ON articulos(nombre);",
               nullptr, nullptr, nullptr);
  return db;
}

std::string sqlite_template() {
  static std::string folder = [] {
    std::string f = fresh_folder("sqlite-template");
    sqlite3* db = sqlite_create(f);
    sqlite_insert_all(db);
    sqlite3_close(db);  // checkpoints the WAL into the database file
    return f;
  }();
  return folder;
}

sqlite3* sqlite_populated(const std::string& name) {
  std::string folder = fresh_folder(name);
  std::filesystem::copy(sqlite_template() + "/articulos.db", folder + "/articulos.db");
  return sqlite_open(folder + "/articulos.db");
}

void read_row(sqlite3_stmt* statement) {
  benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
  benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
  benchmark::DoNotOptimize(sqlite3_column_int64(statement, 2));
  benchmark::DoNotOptimize(sqlite3_column_int(statement, 3));
  benchmark::DoNotOptimize(sqlite3_column_int(statement, 4));
}

void BM_SqliteInsert(benchmark::State& state) {
  sqlite3* db = sqlite_create(fresh_folder("sqlite-insert"));
  for (auto _ : state) sqlite_insert_all(db);
  state.SetItemsProcessed(kRecords);
  sqlite3_close(db);
}

void BM_SqliteFind(benchmark::State& state) {
  sqlite3* db = sqlite_populated("sqlite-find");
  sqlite3_stmt* find = prepare(db, "SELECT codigo, nombre, precio, iva, stock FROM articulos WHERE codigo = ?1");
  const Workload& w = workload();
  int found = 0;
  for (auto _ : state) {
    for (int i : w.find_order) {
      const std::string& code = w.articles[i].code;
      sqlite3_bind_text(find, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
      if (sqlite3_step(find) == SQLITE_ROW) {
        read_row(find);
        ++found;
      }
      sqlite3_reset(find);
    }
  }
  state.SetItemsProcessed(kRecords);
  if (found != kRecords) state.SkipWithError("not every row found");
  sqlite3_finalize(find);
  sqlite3_close(db);
}

void BM_SqliteScan(benchmark::State& state) {
  sqlite3* db = sqlite_populated("sqlite-scan");
  sqlite3_stmt* scan = prepare(db, "SELECT codigo, nombre, precio, iva, stock FROM articulos ORDER BY codigo");
  int seen = 0;
  for (auto _ : state) {
    while (sqlite3_step(scan) == SQLITE_ROW) {
      read_row(scan);
      ++seen;
    }
    sqlite3_reset(scan);
  }
  state.SetItemsProcessed(kRecords);
  if (seen != kRecords) state.SkipWithError("scan incomplete");
  sqlite3_finalize(scan);
  sqlite3_close(db);
}

void BM_SqliteUpdate(benchmark::State& state) {
  sqlite3* db = sqlite_populated("sqlite-update");
  sqlite3_stmt* update = prepare(db, "UPDATE articulos SET nombre = ?1, stock = ?2 WHERE codigo = ?3");
  const Workload& w = workload();
  for (auto _ : state) {
    for (int n = 0; n < kChanged; ++n) {
      const std::string& code = w.articles[w.changed[n]].code;
      sqlite3_bind_text(update, 1, w.new_names[n].data(), static_cast<int>(w.new_names[n].size()), SQLITE_STATIC);
      sqlite3_bind_int(update, 2, 7);
      sqlite3_bind_text(update, 3, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
      if (sqlite3_step(update) != SQLITE_DONE) std::abort();
      sqlite3_reset(update);
    }
  }
  state.SetItemsProcessed(kChanged);
  sqlite3_finalize(update);
  sqlite3_close(db);
}

void BM_SqliteDelete(benchmark::State& state) {
  sqlite3* db = sqlite_populated("sqlite-delete");
  sqlite3_stmt* erase = prepare(db, "DELETE FROM articulos WHERE codigo = ?1");
  const Workload& w = workload();
  for (auto _ : state) {
    for (int i : w.deleted) {
      const std::string& code = w.articles[i].code;
      sqlite3_bind_text(erase, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
      if (sqlite3_step(erase) != SQLITE_DONE) std::abort();
      sqlite3_reset(erase);
    }
  }
  state.SetItemsProcessed(kChanged);
  sqlite3_finalize(erase);
  sqlite3_close(db);
}

// Keeps each run's rate (items per second) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      std::string engine = name.find("Tallyra") != std::string::npos ? "tallyra" : "sqlite";
      std::string operation = name.substr(name.find(engine == "tallyra" ? "Tallyra" : "Sqlite") + (engine == "tallyra" ? 7 : 6));
      operation = operation.substr(0, operation.find('/'));
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates()[operation][engine] = it->second;
    }
  }
};

}  // namespace

#define DATA_BENCH(name) BENCHMARK(name)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()
DATA_BENCH(BM_TallyraInsert);
DATA_BENCH(BM_SqliteInsert);
DATA_BENCH(BM_TallyraFind);
DATA_BENCH(BM_SqliteFind);
DATA_BENCH(BM_TallyraScan);
DATA_BENCH(BM_SqliteScan);
DATA_BENCH(BM_TallyraUpdate);
DATA_BENCH(BM_SqliteUpdate);
DATA_BENCH(BM_TallyraDelete);
DATA_BENCH(BM_SqliteDelete);

int main(int argc, char** argv) {
  char pattern[] = "data_bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_root = std::filesystem::absolute(pattern).string();
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-8s %16s %16s %10s\n", "", "tallyra/s", "sqlite/s", "ratio");
  for (const char* operation : {"Insert", "Find", "Scan", "Update", "Delete"}) {
    auto& r = rates()[operation];
    if (!r.count("tallyra") || !r.count("sqlite")) continue;
    std::printf("%-8s %16.0f %16.0f %9.2fx\n", operation, r["tallyra"], r["sqlite"], r["tallyra"] / r["sqlite"]);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(g_root);
  return 0;
}
