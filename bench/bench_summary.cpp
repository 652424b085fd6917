// Keeps the runs' costs for a benchmark program's summary (see bench_summary.h).
#include "bench/bench_summary.h"

void BenchSummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate;
    if (median && run.aggregate_name != "median") continue;
    BenchCost& cost = costs_[run.run_name.str()];
    if (cost.median && !median) continue;  // a later plain run does not replace the median
    cost.function_name = run.run_name.function_name;
    cost.args = run.run_name.args;
    cost.real_time = run.GetAdjustedRealTime();
    cost.cpu_time = run.GetAdjustedCPUTime();
    auto items = run.counters.find("items_per_second");
    cost.items_per_second = items == run.counters.end() ? 0 : items->second.value;
    cost.median = median;
  }
}

const BenchCost* BenchSummaryReporter::find(const std::string& function_name) const {
  for (const auto& [name, cost] : costs_)
    if (cost.function_name == function_name) return &cost;
  return nullptr;
}
