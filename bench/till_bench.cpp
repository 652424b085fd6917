// The till end to end on a copy of the shipped shop, on the headless display, driven by input
// scripts: start to a usable window with 500 articles; a touch to its new ticket line painted;
// "prn" to the ticket written and printed to a file; a cash closing over 10,000 tickets.
// Aims: under 100 ms, 16 ms, 50 ms and 2 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pos/pos_entry.h"

namespace {
using Clock = std::chrono::steady_clock;

struct Shop {
  std::string folder;
  explicit Shop(int articles, int tickets) {
    char pattern[] = "/tmp/tallyra-bench-XXXXXX";
    folder = mkdtemp(pattern);
    std::filesystem::copy(TALLYRA_SOURCE_DIR "/shop", folder, std::filesystem::copy_options::recursive);
    write("TPCLCUSR.DAT", "NOM$='Bench';VEN$='Ana'\r\n");
    std::string csv = "CODIGO,REFERENCIA,PRECIO,IVA\n";
    for (int page = 1; page <= (articles + 19) / 20; ++page) {
      char code[16];
      std::snprintf(code, sizeof code, "%02d", page);
      csv += std::string(code) + ",Pagina " + code + ",0,10\n";
      for (int i = 1; i <= 20 && (page - 1) * 20 + i <= articles; ++i)
        csv += std::string(code) + (i < 10 ? "0" : "") + std::to_string(i) + ",Articulo " + std::to_string(i) +
               ",1.25,10\n";
    }
    write("bench.csv", csv);
    tool("articulos", "bench.csv");
    if (tickets) {
      std::string rows = "NUMERO,N_LINE,FECHA,HORA,VENDEDOR,CODIGO,DESCRIP,CANTIDAD,PRECIO,IMPORTE,IVA,TOTAL\n";
      for (int t = 1; t <= tickets; ++t) {
        std::string n = std::to_string(t);
        rows += n + ",,18-12-26,1200,Ana,,,,,,,1.25\n" + n + ",1,18-12-26,1200,Ana,0101,Articulo 1,1,1.25,1.25,10,1.25\n";
      }
      write("tickets.csv", rows);
      tool("tickets", "tickets.csv");
    }
  }
  ~Shop() { std::filesystem::remove_all(folder); }
  void write(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }
  void tool(const char* file, const char* csv) {
    std::string command = "'" TALLYRA_BINARY_DIR "/tools/tallyra-tool' import --app '" + folder + "' " + file + " '" +
                          folder + "/" + csv + "' --no-relations >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  // Runs the till with a script in the shop's folder; the seconds it took.
  double run(const std::string& script) {
    write("bench.script", script);
    std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const char* argv[] = {"tallyra", "--headless", "--size", "1024x768", "--script", "bench.script"};
    auto start = Clock::now();
    int code = pos_main(6, argv);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::current_path(previous);
    if (code != 0) std::abort();
    return seconds;
  }
};

std::string repeat(const std::string& step, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += step;
  return all;
}

// The whole run of an empty script: start-up, the window with its first page, the end.
void BM_StartToUsableWindow500Articles(benchmark::State& state) {
  Shop shop(500, 0);
  for (auto _ : state) state.SetIterationTime(shop.run("# nothing but the start\n"));
}
BENCHMARK(BM_StartToUsableWindow500Articles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One touch: the run of 50 touches less the run of none, per touch (each step waits until the
// window is painted again).
void BM_TouchToNewLinePainted(benchmark::State& state) {
  Shop shop(500, 0);
  double empty = shop.run("# start\n");
  for (auto _ : state) state.SetIterationTime((shop.run(repeat("click \"Articulo 1\"\n", 50)) - empty) / 50);
}
BENCHMARK(BM_TouchToNewLinePainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One "prn" of a one-line ticket (numbered, stored, registered, printed to ticket.txt), less the touch.
void BM_PrnToTicketPrinted(benchmark::State& state) {
  Shop shop(500, 0);
  double touches = shop.run(repeat("click \"Articulo 1\"\n", 20));
  for (auto _ : state)
    state.SetIterationTime((shop.run(repeat("click \"Articulo 1\"\nclick \"prn\"\n", 20)) - touches) / 20);
}
BENCHMARK(BM_PrnToTicketPrinted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A cash closing over 10,000 tickets: summary, caja record, ticket file emptied, counters reset,
// history printed and cleared; less the run without the closing.
void BM_CashClosing10000Tickets(benchmark::State& state) {
  for (auto _ : state) {
    Shop shop(500, 10000);
    double plain = shop.run("# start\n");
    auto before = std::filesystem::file_size(shop.folder + "/tickets.FD");
    double closing = shop.run("click \"adm\"\nwait \"Menu de Administracion\"\nclick \"Cierre Caja\"\n"
                              "wait \"Solicitud de Información\"\nkey Enter\nwait \"Solicitud de Información\"\nkey Enter\n");
    state.SetIterationTime(closing - plain);
    // The closing really ran: the ticket file of 20,000 records is empty again.
    state.counters["ticket_file_bytes_before"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(std::filesystem::file_size(shop.folder + "/tickets.FD"));
  }
}
BENCHMARK(BM_CashClosing10000Tickets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
