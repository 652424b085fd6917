// Data files side by side with SQLite, both set up as a single-process user would set
// them up, at 10,000 and 100,000 records (and 1,000,000 with TALLYRA_BENCH_1M=1 in the
// environment). The records are article-like (a 13-character code as key 1, a
// 40-character name as key 2, price, VAT, stock). Each operation is timed on a file
// already holding that many records and reported as the cost of one operation:
//   Insert  1,000 new articles in random code order;
//   Find    10,000 finds by code in random order;
//   Scan    the whole file in code order (cost per record);
//   Update  1,000 finds by code with a name (key 2) and stock change;
//   Delete  1,000 finds by code and deletes;
//   Close   closing after 1,000 updates (our index written back, SQLite's WAL checkpoint);
//   Reorg   reorganising the file (ours: reorganise_file; SQLite: VACUUM), cost per record;
//   Mixed   a till's ticket: three times (find an article, append a ticket line, update
//           its stock), 1,000 tickets, cost per ticket.
//
// Durability. Our records reach the operating system when written (write(), no fsync)
// and the index is synced only when the file is closed or flushed; SQLite runs with
// synchronous=OFF, its like. The second Mixed row syncs at each ticket on both sides:
// ours syncs both files as a document save does (data_file_sync: the index written synced when
// it changed, the data file synced); SQLite commits each ticket with synchronous=NORMAL in WAL
// mode (atomic commits, synced at checkpoints only).
// SQLite set-up: WAL journal, locking_mode=EXCLUSIVE, a page cache that holds the whole
// file (read through before timing, as ours is loaded on open), the code as
// PRIMARY KEY of a WITHOUT ROWID table, an index on the name, prepared statements and
// one transaction per statement (a ticket in Mixed), as ours writes each record through.
//
// The files live in a fresh folder under the current one (run it from a folder on a real
// disk). A summary of the costs and their ratio is printed at the end; with
// --benchmark_repetitions it takes the medians.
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
#include <unordered_set>
#include <vector>

#include "bench/bench_summary.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/document_save.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/mant/reorganise.h"
#include "runtime/start/layer_install.h"
#include "runtime/startup/environment_store.h"

namespace {

// The articles beyond a file's size, the ticket loop, the deleted count and the reported item
// totals all hang on this number, so changing it changes the work on both sides alike.
constexpr int kBatch = 1000;       // inserts, updates, deletes, tickets
// Must not exceed the smallest registered size, 10,000, since pick() draws distinct numbers. At
// that size the finds visit each record exactly once; at 100,000 they touch a tenth of the file.
constexpr int kFinds = 10000;
constexpr int kTicketLines = 3;
constexpr std::uint16_t kArticles = 1;
constexpr std::uint16_t kTickets = 2;

// Each value is held in the form its side takes: text for write_field, integers for the SQLite
// bindings. The text and number of a pair must agree, as in "12.34" with 1234 cents, or the two
// files would hold different data.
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

// Only the presence of the variable counts, not its value. Both articles() and register_all() size
// themselves from this, so every registered size has its articles.
int max_size() { return std::getenv("TALLYRA_BENCH_1M") ? 1000000 : 100000; }

// Articles 0..size-1 make a file of that size, the kBatch after them are the ones inserted.
const std::vector<Article>& articles() {
  // Built on the first call, which comes from a template being filled and so falls outside any
  // timed loop. The vector is not changed afterwards, so references to its elements and the
  // SQLITE_STATIC bindings to their text stay valid for the whole run.
  static std::vector<Article> all = [] {
    std::vector<Article> out;
    // The fixed seed repeats the same sequence of draws in each run of the program, so two runs
    // work on the same codes.
    std::mt19937_64 random(42);
    static const char* const words[] = {"ACEITE", "ARROZ", "AZUCAR", "CAFE", "CERVEZA", "CHOCOLATE", "GALLETAS",
                                        "HARINA", "LECHE", "PAN", "QUESO", "SAL", "TOMATE", "VINO", "YOGUR", "ZUMO"};
    std::unordered_set<std::uint64_t> seen;
    std::size_t total = static_cast<std::size_t>(max_size()) + kBatch;
    out.reserve(total);
    while (out.size() < total) {
      // Gives 8400000000000 to 8499999999999, so each code has 13 digits. With a fixed width, text
      // order and numeric order are the same, and the code fills its dictionary field exactly.
      std::uint64_t code = 8400000000000ull + random() % 100000000000ull;
      // A repeated code would break the SQLite primary key, and the counts checked after the
      // benchmarks rely on one record per code.
      if (!seen.insert(code).second) continue;
      Article a;
      a.code = std::to_string(code);
      // The longest possible name is 9 + 1 + 9 + 1 + 6 = 26 characters, within the 40 of the
      // field. Names can repeat, so key 2 and the SQLite index on the name both have to accept
      // duplicates.
      a.name = std::string(words[random() % 16]) + " " + words[random() % 16] + " " + std::to_string(random() % 1000000);
      a.price_cents = static_cast<std::int64_t>(random() % 100000);
      char price[32];
      // The cents are padded to two digits: 1205 becomes "12.05", not "12.5". Prices run from
      // "0.00" to "999.99".
      std::snprintf(price, sizeof price, "%lld.%02lld", static_cast<long long>(a.price_cents / 100),
                    static_cast<long long>(a.price_cents % 100));
      a.price = price;
      a.vat_rate = (random() % 3 == 0) ? 10 : 21;
      a.vat = std::to_string(a.vat_rate);
      a.stock_count = static_cast<int>(random() % 1000);
      a.stock = std::to_string(a.stock_count);
      out.push_back(a);
    }
    return out;
  }();
  return all;
}

// The articles inserted into a file of size records.
const Article& extra(int size, int i) { return articles()[static_cast<std::size_t>(size) + i]; }

// count distinct random article numbers below size (seeded by salt).
std::vector<int> pick(int size, int count, unsigned salt) {
  // Both sides of a row pass the same salt and size and so work through the same articles in the
  // same order. Salt 2 at 10,000 records, for example, seeds with 2 * 7919 + 10000 = 25838.
  std::mt19937_64 random(salt * 7919u + static_cast<unsigned>(size));
  std::vector<int> out;
  std::unordered_set<int> seen;
  // Draws again on a repeat, so this ends only when count is at most size. Distinct numbers matter
  // to the callers: an article deleted twice would not be found the second time.
  while (static_cast<int>(out.size()) < count) {
    int n = static_cast<int>(random() % static_cast<unsigned>(size));
    if (seen.insert(n).second) out.push_back(n);
  }
  return out;
}

// For i below kBatch the product stays under the modulus (999 * 7919 = 7,911,081), so each number
// gives a different name: 2 gives "RENAMED 15838". Both sides use it, so the name index gets the
// same new keys.
std::string new_name(int i) { return "RENAMED " + std::to_string(i * 7919 % 10000000); }

// Set in main before any benchmark runs, and kept absolute because runtime_up changes the current
// directory; a relative root would then point somewhere else.
std::string g_root;  // the bench's own folder

// Folder names do not carry the size, except for the templates, so the next size or repetition of
// a benchmark reuses its name. Removing the old folder first keeps the earlier run's changes out
// of the new one.
std::string fresh_folder(const std::string& name) {
  std::string folder = g_root + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The target must exist and must not hold the same file names yet, because filesystem::copy throws
// on an existing file by default. A folder straight from fresh_folder meets both conditions.
void copy_folder(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from))
    std::filesystem::copy(entry.path(), to + "/" + entry.path().filename().string());
}

// ---- Tallyra ----

void runtime_up(const std::string& folder) {
  // The pool is configured before it is initialised and comes up ahead of the tables and the
  // environment; runtime_down takes it down last. Each call needs its runtime_down before the next
  // runtime_up.
  pool_configure(512, 0xFFFF);
  pool_init();
  runtime_install_layers();
  value_tables_init();
  env_init();
  system_variables_init();
  std::filesystem::current_path(folder);
  // Opening for output truncates, so in a copied folder this replaces the template's dictionary
  // with the same text.
  std::ofstream dictionary(folder + "/BDDICC.DAT", std::ios::binary);
  // The key lines give a start and a length within the record: the code takes 13 characters from
  // 1, so the name key starts at 14 and runs for 40. The tickets key covers number and line, 8 + 3
  // = 11 characters. Changing a field's width means changing the key lines too.
  dictionary << "00**01ARTICULOS\r\n"
             << "00       013 ACODIGO\r\n"
             << "00       040 ANOMBRE\r\n"
             << "00       010 2PRECIO\r\n"
             << "00       005 2IVA\r\n"
             << "00       008 NSTOCK\r\n"
             << "31<0001013>\r\n"
             << "31<0014040>\r\n"
             << "00**02TICKETS\r\n"
             << "00       008 NTICKET\r\n"
             << "00       003 NLINEA\r\n"
             << "00       013 ACODIGO\r\n"
             << "00       005 NCANT\r\n"
             << "00       010 2IMPORTE\r\n"
             << "31<0001011>\r\n";
  // Closing writes out the buffered text; without it load_dictionary could read an empty or
  // partial file.
  dictionary.close();
  if (load_dictionary(sv(folder), sv("BD"), sv("")) != 0) std::abort();
}

// Also runs after benchmarks that have closed the articles file themselves. Data files are closed
// while the dictionary, environment and pool are still up.
void runtime_down() {
  data_files_close_all();
  dictionary_reset();
  // Steps out of the benchmark's folder, which a later fresh_folder may remove.
  std::filesystem::current_path(g_root);
  env_free();
  value_tables_free_all();
  pool_shutdown(true);
}

// Only fills the record buffer, using the field order of the dictionary in runtime_up. Nothing is
// stored until the caller inserts the record or writes the buffer out.
void tallyra_fill(const Article& a) {
  write_field(kArticles, 1, sv(a.code));
  write_field(kArticles, 2, sv(a.name));
  write_field(kArticles, 3, sv(a.price));
  write_field(kArticles, 4, sv(a.vat));
  write_field(kArticles, 5, sv(a.stock));
}

// A folder holding a file of size records, made once per size (the records written in
// one go, the index built from them) and copied for each benchmark.
std::string tallyra_template(int size) {
  // Lives for the whole program, so repetitions and the other benchmarks of a size pay only for a
  // copy.
  static std::map<int, std::string> made;
  auto it = made.find(size);
  if (it != made.end()) return it->second;
  std::string folder = fresh_folder("tallyra-template-" + std::to_string(size));
  runtime_up(folder);
  StackMark mark = work_stack_mark();
  // The path is copied into a string before the mark is released, so nothing later depends on
  // work-stack memory.
  std::string data_path(sv_view(data_file_path(kArticles, dict::kind_data)));
  work_stack_release(mark);
  {
    // The block ends the stream's life, which flushes and closes the data file before the index is
    // rebuilt from it below.
    std::ofstream data(data_path, std::ios::binary);
    std::uint16_t length = record_length(kArticles);
    for (int i = 0; i < size; ++i) {
      // A mark and release for each record keeps the work stack from growing with the number of
      // records.
      mark = work_stack_mark();
      record_buffer_reset(kArticles);
      tallyra_fill(articles()[static_cast<std::size_t>(i)]);
      // Writes the record buffer as it stands, records end to end with no separator, so record i
      // starts at byte i * length.
      data.write(record_buffer(kArticles, 1).pointer, length);
      work_stack_release(mark);
    }
  }
  // Throughout the benchmark, a code of 128 or more from opening, inserting, updating or deleting
  // counts as failure and lower ones are accepted, while finds and syncs must return exactly 0.
  if (data_file_open(kArticles, open_flag::rebuild_index) >= 128 || data_file_close(kArticles) != 0) std::abort();
  runtime_down();
  made[size] = folder;
  return folder;
}

// Returns with the runtime up and the articles file open, so each caller has to finish with
// runtime_down. All of this happens before the timed loop.
std::string tallyra_populated(const std::string& name, int size) {
  std::string folder = fresh_folder(name);
  // Has to come before runtime_up: making the template for a new size brings the runtime up and
  // down itself.
  copy_folder(tallyra_template(size), folder);
  runtime_up(folder);
  if (data_file_open(kArticles, 0) >= 128) std::abort();
  // Confirms that the copied data and index agree on the number of records before anything is
  // timed.
  if (static_cast<int>(data_file_live_count(kArticles)) != size) std::abort();
  return folder;
}

// The find loads the record and makes it current, the two writes change it in the buffer, and the
// update stores it; the other fields keep what the find read. The new name also moves the record's
// entry in key 2, so both indexes are in play.
void tallyra_update(const Article& a, int n) {
  StackMark mark = work_stack_mark();
  if (data_file_find(kArticles, 1, sv(a.code), 0) != 0) std::abort();
  write_field(kArticles, 2, sv(new_name(n)));
  write_field(kArticles, 5, sv("7"));
  if (data_file_update(kArticles) >= 128) std::abort();
  work_stack_release(mark);
}

void TallyraInsert(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated("tallyra-insert", size);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      StackMark mark = work_stack_mark();
      // At 10,000 records this takes articles 10,000 to 10,999, whose codes are not in the file
      // yet.
      tallyra_fill(extra(size, i));
      if (data_file_insert(kArticles) >= 128) std::abort();
      work_stack_release(mark);
    }
  }
  // This is the total for the whole run, correct because register_all fixes one iteration. The
  // library turns it into items_per_second, which costs() inverts into a cost per operation.
  state.SetItemsProcessed(kBatch);
  // Checked after the timing. A run marked with an error is left out by the summary reporter, so
  // its row is not printed with a misleading figure.
  if (static_cast<int>(data_file_live_count(kArticles)) != size + kBatch) state.SkipWithError("records missing");
  runtime_down();
}

void TallyraFind(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated("tallyra-find", size);
  std::vector<int> order = pick(size, kFinds, 1);
  int found = 0;
  for (auto _ : state) {
    for (int i : order) {
      if (data_file_find(kArticles, 1, sv(articles()[i].code), 0) == 0) ++found;
      // Uses a byte of the record just found, so the compiler cannot treat the result as unused.
      benchmark::DoNotOptimize(record_buffer(kArticles, 1).pointer[20]);
    }
  }
  state.SetItemsProcessed(kFinds);
  if (found != kFinds) state.SkipWithError("not every record found");
  runtime_down();
}

void TallyraScan(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated("tallyra-scan", size);
  int seen = 0;
  for (auto _ : state) {
    set_current_key(kArticles, 1);
    // Any code other than 0 ends the walk, whether end of file or failure; the count after the
    // loop tells a short scan from a full one.
    for (ResultCode s = data_file_move(kArticles, move_code::first); s == 0; s = data_file_move(kArticles, move_code::next)) {
      benchmark::DoNotOptimize(record_buffer(kArticles, 1).pointer[20]);
      ++seen;
    }
  }
  state.SetItemsProcessed(size);
  if (seen != size) state.SkipWithError("scan incomplete");
  runtime_down();
}

void TallyraUpdate(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated("tallyra-update", size);
  std::vector<int> changed = pick(size, kBatch, 2);
  for (auto _ : state)
    for (int n = 0; n < kBatch; ++n) tallyra_update(articles()[changed[n]], n);
  state.SetItemsProcessed(kBatch);
  runtime_down();
}

void TallyraDelete(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated("tallyra-delete", size);
  std::vector<int> deleted = pick(size, kBatch, 3);
  for (auto _ : state) {
    for (int i : deleted) {
      if (data_file_find(kArticles, 1, sv(articles()[i].code), 0) != 0) std::abort();
      // Deletes the record the find has just made current, so the two calls must stay together.
      if (data_file_delete(kArticles, 0) >= 128) std::abort();
    }
  }
  state.SetItemsProcessed(kBatch);
  if (static_cast<int>(data_file_live_count(kArticles)) != size - kBatch) state.SkipWithError("wrong count");
  runtime_down();
}

void TallyraClose(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated("tallyra-close", size);
  std::vector<int> changed = pick(size, kBatch, 4);
  // Done before the loop, so the timing covers only the close with the changes of 1,000 updates
  // still pending.
  for (int n = 0; n < kBatch; ++n) tallyra_update(articles()[changed[n]], n);
  ResultCode code = 0;
  for (auto _ : state) code = data_file_close(kArticles);
  state.SetItemsProcessed(1);
  if (code != 0) state.SkipWithError("close failed");
  runtime_down();
}

void TallyraReorg(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated("tallyra-reorg", size);
  // The file is closed outside the timing, so only reorganise_file is measured.
  data_file_close(kArticles);
  ResultCode code = 0;
  for (auto _ : state) code = reorganise_file(kArticles, nullptr, nullptr);
  state.SetItemsProcessed(size);
  if (code != 0) state.SkipWithError("reorganisation failed");
  runtime_down();
}

// Both Mixed rows share this body; synced only picks the folder and adds the sync after each
// ticket.
void tallyra_mixed(benchmark::State& state, bool synced) {
  int size = static_cast<int>(state.range(0));
  tallyra_populated(synced ? "tallyra-mixed-synced" : "tallyra-mixed", size);
  if (data_file_open(kTickets, 0) >= 128) std::abort();
  // Takes 3,000 distinct articles, three in a row per ticket: the second line (l = 1) of ticket t
  // = 2 uses sold[7]. No article is sold twice, so each stock drops by one at most.
  std::vector<int> sold = pick(size, kBatch * kTicketLines, 5);
  for (auto _ : state) {
    for (int t = 0; t < kBatch; ++t) {
      for (int l = 0; l < kTicketLines; ++l) {
        StackMark mark = work_stack_mark();
        const Article& a = articles()[sold[t * kTicketLines + l]];
        if (data_file_find(kArticles, 1, sv(a.code), 0) != 0) std::abort();
        // Keeps the stock in a string of its own while the ticket line is written. The article
        // found above must remain the current record of its file until the update below.
        std::string stock(sv_view(read_field(kArticles, 5, 1)));
        write_field(kTickets, 1, sv(std::to_string(t + 1)));
        write_field(kTickets, 2, sv(std::to_string(l + 1)));
        write_field(kTickets, 3, sv(a.code));
        write_field(kTickets, 4, sv("1"));
        write_field(kTickets, 5, sv(a.price));
        if (data_file_insert(kTickets) >= 128) std::abort();
        write_field(kArticles, 5, sv(std::to_string(std::atoi(stock.c_str()) - 1)));
        if (data_file_update(kArticles) >= 128) std::abort();
        work_stack_release(mark);
      }
      // Syncs once per ticket, after its three lines and stock changes, not once per line.
      if (synced && (data_file_sync(kArticles) != 0 || data_file_sync(kTickets) != 0)) std::abort();
    }
  }
  state.SetItemsProcessed(kBatch);
  if (static_cast<int>(data_file_live_count(kTickets)) != kBatch * kTicketLines) state.SkipWithError("lines missing");
  runtime_down();
}

void TallyraMixed(benchmark::State& state) { tallyra_mixed(state, false); }
void TallyraSyncedMixed(benchmark::State& state) { tallyra_mixed(state, true); }

// ---- SQLite ----

sqlite3* sqlite_open(const std::string& path, bool synced = false) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  // A negative cache_size is in KiB, so this allows roughly 4 GB, a limit and not an allocation.
  // Exclusive locking is set before WAL mode is entered, which lets SQLite keep the WAL index in
  // private memory instead of a shared file.
  std::string pragmas = std::string("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=") +
                        (synced ? "NORMAL" : "OFF") + "; PRAGMA cache_size=-4000000;";
  if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  return db;
}

// The caller must finalize the statement before closing the database; sqlite3_close refuses with
// SQLITE_BUSY while one is left.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) std::abort();
  return statement;
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// SQLITE_STATIC makes SQLite keep the pointer and not copy the text, so the article must outlive
// the step. Outside BEGIN and COMMIT each call is a transaction of its own.
void sqlite_insert(sqlite3_stmt* insert, const Article& a) {
  sqlite3_bind_text(insert, 1, a.code.data(), static_cast<int>(a.code.size()), SQLITE_STATIC);
  sqlite3_bind_text(insert, 2, a.name.data(), static_cast<int>(a.name.size()), SQLITE_STATIC);
  sqlite3_bind_int64(insert, 3, a.price_cents);
  sqlite3_bind_int(insert, 4, a.vat_rate);
  sqlite3_bind_int(insert, 5, a.stock_count);
  if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
  sqlite3_reset(insert);
}

const char kInsert[] = "INSERT INTO articulos(codigo, nombre, precio, iva, stock) VALUES (?1, ?2, ?3, ?4, ?5)";

std::string sqlite_template(int size) {
  static std::map<int, std::string> made;
  auto it = made.find(size);
  if (it != made.end()) return it->second;
  std::string folder = fresh_folder("sqlite-template-" + std::to_string(size));
  sqlite3* db = sqlite_open(folder + "/articulos.db");
  exec(db,
       "CREATE TABLE articulos(codigo TEXT PRIMARY KEY, nombre TEXT, precio INTEGER, iva INTEGER, stock INTEGER) WITHOUT ROWID;"
       "CREATE INDEX articulos_nombre ON articulos(nombre);"
       "CREATE TABLE tickets(ticket INTEGER, linea INTEGER, codigo TEXT, cant INTEGER, importe INTEGER,"
       " PRIMARY KEY(ticket, linea)) WITHOUT ROWID;");
  // One transaction for all the rows spares a commit per row while the template is built, which is
  // not timed.
  exec(db, "BEGIN");
  sqlite3_stmt* insert = prepare(db, kInsert);
  for (int i = 0; i < size; ++i) sqlite_insert(insert, articles()[static_cast<std::size_t>(i)]);
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
  sqlite3_close(db);  // checkpoints the WAL into the database file
  made[size] = folder;
  return folder;
}

// A copy of the template, its pages read into the cache (ours loads the whole file on open).
sqlite3* sqlite_populated(const std::string& name, int size, bool synced = false) {
  std::string folder = fresh_folder(name);
  // Copies the database file alone, which is enough because closing the template has already moved
  // its WAL into it.
  std::filesystem::copy(sqlite_template(size) + "/articulos.db", folder + "/articulos.db");
  sqlite3* db = sqlite_open(folder + "/articulos.db", synced);
  // The first query reads the table through and the second is forced onto the name index by
  // INDEXED BY, so the pages of both are in the cache before timing.
  exec(db, "SELECT sum(stock), sum(length(nombre)) FROM articulos;"
           "SELECT count(*) FROM articulos INDEXED BY articulos_nombre WHERE nombre > '';");
  return db;
}

// Expects the five columns in the order codigo, nombre, precio, iva, stock. Fetching them all
// makes SQLite decode the whole row, not merely locate it.
void read_row(sqlite3_stmt* statement) {
  benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
  benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
  benchmark::DoNotOptimize(sqlite3_column_int64(statement, 2));
  benchmark::DoNotOptimize(sqlite3_column_int(statement, 3));
  benchmark::DoNotOptimize(sqlite3_column_int(statement, 4));
}

void bind_text(sqlite3_stmt* statement, int n, const std::string& text) {
  sqlite3_bind_text(statement, n, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void SqliteInsert(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated("sqlite-insert", size);
  sqlite3_stmt* insert = prepare(db, kInsert);
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) sqlite_insert(insert, extra(size, i));
  state.SetItemsProcessed(kBatch);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

void SqliteFind(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated("sqlite-find", size);
  sqlite3_stmt* find = prepare(db, "SELECT codigo, nombre, precio, iva, stock FROM articulos WHERE codigo = ?1");
  std::vector<int> order = pick(size, kFinds, 1);
  int found = 0;
  for (auto _ : state) {
    for (int i : order) {
      bind_text(find, 1, articles()[i].code);
      if (sqlite3_step(find) == SQLITE_ROW) {
        read_row(find);
        ++found;
      }
      // The reset ends the read and must come before the next binding, which SQLite rejects on a
      // statement still in the middle of a row.
      sqlite3_reset(find);
    }
  }
  state.SetItemsProcessed(kFinds);
  if (found != kFinds) state.SkipWithError("not every row found");
  sqlite3_finalize(find);
  sqlite3_close(db);
}

void SqliteScan(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated("sqlite-scan", size);
  sqlite3_stmt* scan = prepare(db, "SELECT codigo, nombre, precio, iva, stock FROM articulos ORDER BY codigo");
  int seen = 0;
  for (auto _ : state) {
    while (sqlite3_step(scan) == SQLITE_ROW) {
      read_row(scan);
      ++seen;
    }
    sqlite3_reset(scan);
  }
  state.SetItemsProcessed(size);
  if (seen != size) state.SkipWithError("scan incomplete");
  sqlite3_finalize(scan);
  sqlite3_close(db);
}

void sqlite_updates(sqlite3* db, const std::vector<int>& changed) {
  sqlite3_stmt* update = prepare(db, "UPDATE articulos SET nombre = ?1, stock = ?2 WHERE codigo = ?3");
  for (int n = 0; n < static_cast<int>(changed.size()); ++n) {
    // Bound without a copy, so it has to live until the step is done; the next pass binds a new
    // name before stepping again.
    std::string name = new_name(n);
    bind_text(update, 1, name);
    sqlite3_bind_int(update, 2, 7);
    bind_text(update, 3, articles()[changed[n]].code);
    // An UPDATE that matches no row still returns SQLITE_DONE, so the change count is what proves
    // the article existed.
    if (sqlite3_step(update) != SQLITE_DONE || sqlite3_changes(db) != 1) std::abort();
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
}

void SqliteUpdate(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated("sqlite-update", size);
  std::vector<int> changed = pick(size, kBatch, 2);
  for (auto _ : state) sqlite_updates(db, changed);
  state.SetItemsProcessed(kBatch);
  sqlite3_close(db);
}

void SqliteDelete(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated("sqlite-delete", size);
  sqlite3_stmt* erase = prepare(db, "DELETE FROM articulos WHERE codigo = ?1");
  std::vector<int> deleted = pick(size, kBatch, 3);
  for (auto _ : state) {
    for (int i : deleted) {
      bind_text(erase, 1, articles()[i].code);
      if (sqlite3_step(erase) != SQLITE_DONE || sqlite3_changes(db) != 1) std::abort();
      sqlite3_reset(erase);
    }
  }
  state.SetItemsProcessed(kBatch);
  sqlite3_finalize(erase);
  sqlite3_close(db);
}

void SqliteClose(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated("sqlite-close", size);
  // The update statement is finalized inside sqlite_updates, so nothing holds the connection open
  // when the timed close runs.
  sqlite_updates(db, pick(size, kBatch, 4));
  int code = 0;
  // The handle is gone after a successful close, so this loop depends on the single iteration set
  // in register_all.
  for (auto _ : state) code = sqlite3_close(db);
  state.SetItemsProcessed(1);
  if (code != SQLITE_OK) state.SkipWithError("close failed");
}

void SqliteReorg(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated("sqlite-reorg", size);
  for (auto _ : state) exec(db, "VACUUM");
  state.SetItemsProcessed(size);
  sqlite3_close(db);
}

void sqlite_mixed(benchmark::State& state, bool synced) {
  int size = static_cast<int>(state.range(0));
  sqlite3* db = sqlite_populated(synced ? "sqlite-mixed-synced" : "sqlite-mixed", size, synced);
  sqlite3_stmt* find = prepare(db, "SELECT codigo, nombre, precio, iva, stock FROM articulos WHERE codigo = ?1");
  sqlite3_stmt* line = prepare(db, "INSERT INTO tickets(ticket, linea, codigo, cant, importe) VALUES (?1, ?2, ?3, 1, ?4)");
  sqlite3_stmt* stock = prepare(db, "UPDATE articulos SET stock = ?1 WHERE codigo = ?2");
  sqlite3_stmt* begin = prepare(db, "BEGIN");
  sqlite3_stmt* commit = prepare(db, "COMMIT");
  std::vector<int> sold = pick(size, kBatch * kTicketLines, 5);
  for (auto _ : state) {
    for (int t = 0; t < kBatch; ++t) {
      // BEGIN and COMMIT group the three lines and stock changes, so a ticket costs one commit
      // instead of six.
      sqlite3_step(begin);
      sqlite3_reset(begin);
      for (int l = 0; l < kTicketLines; ++l) {
        const Article& a = articles()[sold[t * kTicketLines + l]];
        bind_text(find, 1, a.code);
        if (sqlite3_step(find) != SQLITE_ROW) std::abort();
        read_row(find);
        // Column 4 is the stock, counting from 0. It must be read before the reset, which discards
        // the row.
        int left = sqlite3_column_int(find, 4) - 1;
        sqlite3_reset(find);
        sqlite3_bind_int(line, 1, t + 1);
        sqlite3_bind_int(line, 2, l + 1);
        bind_text(line, 3, a.code);
        sqlite3_bind_int64(line, 4, a.price_cents);
        if (sqlite3_step(line) != SQLITE_DONE) std::abort();
        sqlite3_reset(line);
        sqlite3_bind_int(stock, 1, left);
        bind_text(stock, 2, a.code);
        if (sqlite3_step(stock) != SQLITE_DONE) std::abort();
        sqlite3_reset(stock);
      }
      if (sqlite3_step(commit) != SQLITE_DONE) std::abort();
      sqlite3_reset(commit);
    }
  }
  state.SetItemsProcessed(kBatch);
  for (sqlite3_stmt* s : {find, line, stock, begin, commit}) sqlite3_finalize(s);
  sqlite3_close(db);
}

void SqliteMixed(benchmark::State& state) { sqlite_mixed(state, false); }
void SqliteSyncedMixed(benchmark::State& state) { sqlite_mixed(state, true); }

// ---- Summary ----

struct Cost {
  // Stays 0 when that side did not run or failed; main prints a line only when both sides are
  // above 0.
  double ours = 0;
  double peer = 0;
};

// Cost in microseconds per operation, by operation row and size: the plain run, or the median when
// repetitions ran.
std::map<std::string, std::map<long, Cost>> costs(const BenchSummaryReporter& reporter) {
  std::map<std::string, std::map<long, Cost>> c;
  for (const auto& [full_name, run] : reporter.costs()) {
    const std::string& name = run.function_name;  // "Insert/Tallyra"
    std::size_t slash = name.find('/');
    // Names without a slash are not rows of this table, and a zero rate would divide by zero
    // below.
    if (slash == std::string::npos || run.items_per_second <= 0) continue;
    std::string row = name.substr(0, slash);
    if (name.find("Synced") != std::string::npos) row += " synced";
    // The first side to arrive creates the entry and the second fills the other half.
    // "Mixed/TallyraSynced" with "10000" lands in row "Mixed synced", size 10000, as ours because
    // its name continues with "Tallyra" after the slash. At 20,000 items per second the cost is
    // 1e6 / 20000 = 50 microseconds.
    Cost& cost = c[row][std::atol(run.args.c_str())];
    (name.compare(slash + 1, 7, "Tallyra") == 0 ? cost.ours : cost.peer) = 1e6 / run.items_per_second;
  }
  return c;
}

void register_all() {
  struct Row {
    const char* name;
    void (*ours)(benchmark::State&);
    void (*peer)(benchmark::State&);
  };
  const Row rows[] = {{"Insert", TallyraInsert, SqliteInsert}, {"Find", TallyraFind, SqliteFind},
                      {"Scan", TallyraScan, SqliteScan},       {"Update", TallyraUpdate, SqliteUpdate},
                      {"Delete", TallyraDelete, SqliteDelete}, {"Close", TallyraClose, SqliteClose},
                      {"Reorg", TallyraReorg, SqliteReorg},    {"Mixed", TallyraMixed, SqliteMixed},
                      {"Mixed", TallyraSyncedMixed, SqliteSyncedMixed}};
  for (const Row& row : rows) {
    // The function pointer tells the two rows named "Mixed" apart; the suffix chosen from it is
    // what costs() later looks for.
    bool synced = row.ours == TallyraSyncedMixed;
    std::string ours = std::string(row.name) + (synced ? "/TallyraSynced" : "/Tallyra");
    std::string peer = std::string(row.name) + (synced ? "/SqliteSyncedNormal" : "/SqliteOff");
    for (int size = 10000; size <= max_size(); size *= 10) {
      // Both sides of a row run one after the other at each size.
      benchmark::RegisterBenchmark(ours.c_str(), row.ours)->Arg(size)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
      // One iteration, because a second pass would insert the same codes or delete records already
      // gone. Real time makes the rate include waiting for the disk, which CPU time would leave
      // out.
      benchmark::RegisterBenchmark(peer.c_str(), row.peer)->Arg(size)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp overwrites the X characters with the name it made, so this must be a writable array.
  char pattern[] = "data_bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_root = std::filesystem::absolute(pattern).string();
  benchmark::Initialize(&argc, argv);
  register_all();
  BenchSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nCost per operation in microseconds (Scan and Reorg: per record; Close: the close; Mixed: per ticket)\n");
  std::printf("%-14s %9s %14s %14s %9s\n", "", "records", "tallyra us", "sqlite us", "ratio");
  // The rows come out in name order and the sizes in ascending order, whatever order the
  // benchmarks ran in. A filter that leaves out one side of a row drops its line.
  for (auto& [row, sizes] : costs(reporter))
    for (auto& [size, cost] : sizes)
      if (cost.ours > 0 && cost.peer > 0)
        std::printf("%-14s %9ld %14.3f %14.3f %8.2fx\n", row.c_str(), size, cost.ours, cost.peer, cost.peer / cost.ours);
  // With ours at 2 microseconds and SQLite at 5, the ratio is 2.50x.
  std::printf("(ratio: SQLite's cost over ours; above 1 we are faster)\n");
  benchmark::Shutdown();
  // Removes the templates and all benchmark folders. An abort ends the process before this point
  // and leaves them on the disk.
  std::filesystem::remove_all(g_root);
  return 0;
}
