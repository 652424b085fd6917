// A 2,000-line report over a data file printed to a file through a print template, side by side
// with the floor: the same bytes written by a plain loop of formatted writes over records held in
// memory. Both outputs are compared byte for byte before anything is timed; the summary prints
// the time per report of each (real and CPU; medians with --benchmark_repetitions) and their ratios.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/dictionary_load.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/print_document.h"
#include "runtime/start/layer_install.h"
#include "runtime/startup/environment_store.h"

namespace {

constexpr int kLines = 2000;
constexpr std::uint16_t kItems = 1;
std::string g_root;

struct Item {
  std::string code, name, qty, amount;  // as stored: 6, 20, 5 and 10 characters
};

const std::vector<Item>& items() {
  static const std::vector<Item> list = [] {
    std::vector<Item> v;
    static const char* const words[] = {"ACEITE", "ARROZ", "CAFE", "LECHE", "PAN", "QUESO", "TOMATE", "VINO"};
    for (int i = 0; i < kLines; ++i) {
      char code[8], name[32], qty[8], amount[16];
      std::snprintf(code, sizeof code, "%06d", i + 1);
      std::snprintf(name, sizeof name, "%-20s", (std::string(words[i % 8]) + " " + words[(i / 8) % 8]).c_str());
      std::snprintf(qty, sizeof qty, "%5d", (i * 7) % 1000);
      std::snprintf(amount, sizeof amount, "%10d", (i * 7919) % 100000);
      v.push_back({code, name, qty, amount});
    }
    return v;
  }();
  return list;
}

// The report line of an item, as the template prints it: four pieces with one blank between them.
void floor_report(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  std::fputs("ARTICLES REPORT\r\n", out);
  for (const Item& item : items())
    std::fprintf(out, "%-6s %-20s %5s %10s\r\n", item.code.c_str(), item.name.c_str(), item.qty.c_str(),
                 item.amount.c_str());
  std::fclose(out);
}

void runtime_up() {
  pool_configure(512, 0xFFFF);
  pool_init();
  runtime_install_layers();
  value_tables_init();
  env_init();
  system_variables_init();
  std::filesystem::current_path(g_root);
  std::ofstream(g_root + "/BDDICC.DAT", std::ios::binary) << "00**01ITEMS\r\n00       006 ACODE\r\n"
                                                          << "00       020 ANAME\r\n00       005 NQTY\r\n"
                                                          << "00       010 NAMOUNT\r\n31<0001006>\r\n";
  if (load_dictionary(sv(g_root), sv("BD"), sv("")) != 0) std::abort();
  std::ofstream(g_root + "/REPORT.PDC", std::ios::binary)
      << "01001ARTICLES REPORT\x17\r\n"
      << "00001\\\\\\\\\\\\|\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\|#####|##########\x19\r\n";
  if (data_file_open(kItems, open_flag::make_current) >= 128) std::abort();
  for (const Item& item : items()) {
    const StackMark mark = work_stack_mark();
    const std::string record = item.code + item.name + item.qty + item.amount;
    StringValue buffer = record_buffer(kItems, record_half::working);
    std::copy(record.begin(), record.end(), const_cast<char*>(buffer.pointer));
    if (data_file_insert(kItems) >= 128) std::abort();
    work_stack_release(mark);
  }
  state_word_set(sysvar::cur_fil, kItems);
}

void runtime_down() {
  data_files_close_all();
  dictionary_reset();
  env_free();
  value_tables_free_all();
  pool_shutdown(true);
}

ResultCode template_report() {
  clear_record(kItems, 1);
  return print_document(sv("report.txt /LP=0"), sv("REPORT.PDC"), sv(""), sv(""), sv(""), 0, sv(""), sv(""), nullptr);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both reports once, compared byte for byte (the runtime is up from here to the end of main).
bool same_bytes() {
  if (template_report() > 122) return false;
  floor_report(g_root + "/floor.txt");
  return file_bytes(g_root + "/report.txt") == file_bytes(g_root + "/floor.txt");
}

void BM_TemplateReport(benchmark::State& state) {
  for (auto _ : state)
    if (template_report() > 122) std::abort();
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_FloorReport(benchmark::State& state) {
  items();
  for (auto _ : state) floor_report(g_root + "/floor.txt");
  state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace

BENCHMARK(BM_TemplateReport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorReport)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  char pattern[] = "print_bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_root = std::filesystem::absolute(pattern).string();
  const std::filesystem::path start = std::filesystem::current_path();
  benchmark::Initialize(&argc, argv);
  runtime_up();
  if (!same_bytes()) {
    std::fprintf(stderr, "the template's report differs from the floor's (%s)\n", g_root.c_str());
    return 1;
  }
  BenchSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The time of one report in milliseconds (the median when repetitions are asked for).
  const BenchCost *report = reporter.find("BM_TemplateReport"), *floor = reporter.find("BM_FloorReport");
  if (report && floor)
    std::printf("\n%d-line report to a file: template %.2f ms real, %.2f ms CPU; plain formatted writes %.2f ms "
                "real, %.2f ms CPU; ratio %.1fx real, %.1fx CPU\n",
                kLines, report->real_time, report->cpu_time, floor->real_time, floor->cpu_time,
                report->real_time / floor->real_time, report->cpu_time / floor->cpu_time);
  benchmark::Shutdown();
  runtime_down();
  std::filesystem::current_path(start);
  std::filesystem::remove_all(g_root);
  return 0;
}
