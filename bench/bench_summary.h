// The cost of each benchmark run, kept for the summary a benchmark program prints after its runs.
// The reporter prints to the console as usual and keeps, per benchmark instance, the plain run, or
// the median once repetitions ran; the other aggregates (mean, stddev, cv) and failed runs are left
// out. Each program reads the kept costs and prints its own table from them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct BenchCost {
  std::string function_name;    // "BM_TallyraCached_TillStatements", "Insert/Tallyra"
  std::string args;             // "10", "10000"; empty without arguments
  double real_time = 0;         // per iteration, in the benchmark's time unit
  double cpu_time = 0;          // likewise
  double items_per_second = 0;  // 0 when the benchmark counts no items
  bool median = false;          // the median of repetitions, not a single run
};

class BenchSummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // By the run's full name (function, arguments and run options), in name order.
  const std::map<std::string, BenchCost>& costs() const { return costs_; }
  // The first kept cost of a function name, or nullptr when it did not run.
  const BenchCost* find(const std::string& function_name) const;

 private:
  std::map<std::string, BenchCost> costs_;
};
