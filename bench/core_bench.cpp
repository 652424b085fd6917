// Work-stack and list benchmarks: push, release and return over one million
// values, and walking the items of a 500-item list.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/delimited_list.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/work_stack.h"

namespace {

constexpr int kValues = 1'000'000;

// A pool with the till's 512-entry, 512 KiB work stack for the length of one benchmark.
struct PoolScope {
  PoolScope() {
    pool_configure(512, 0xFFFF);
    pool_init();
  }
  ~PoolScope() { pool_shutdown(true); }
};

// One million pushes of a short text, released to the mark after every 500.
void BM_WorkStackPushRelease(benchmark::State& state) {
  PoolScope pool;
  StringValue text = sv("an ordinary run-time text");
  for (auto _ : state) {
    StackMark mark = work_stack_mark();
    for (int i = 0; i < kValues; ++i) {
      if (work_stack_push(text)) work_stack_release(mark);
      if (i % 500 == 499) work_stack_release(mark);
    }
    work_stack_release(mark);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WorkStackPushRelease)->Unit(benchmark::kMillisecond);

// One million calls of the function pattern: mark, two scratch pushes, return one result.
void BM_WorkStackReturn(benchmark::State& state) {
  PoolScope pool;
  StringValue first = sv("scratch text one");
  StringValue second = sv("scratch two");
  for (auto _ : state) {
    StackMark outer = work_stack_mark();
    for (int i = 0; i < kValues; ++i) {
      StackMark mark = work_stack_mark();
      work_stack_push(first);
      work_stack_concat(work_stack_top(), second);
      StringValue result = work_stack_return(mark, work_stack_top());
      benchmark::DoNotOptimize(result.pointer);
      work_stack_release(outer);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WorkStackReturn)->Unit(benchmark::kMillisecond);

// One million releases of a deep stack: the cost does not depend on what was pushed.
void BM_WorkStackReleaseDeep(benchmark::State& state) {
  PoolScope pool;
  StringValue text = sv("x");
  for (int i = 0; i < 400; ++i) work_stack_push(text);
  StackMark top = work_stack_mark();
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      benchmark::DoNotOptimize(work_stack_release(static_cast<StackMark>(i % 400)));
      work_stack_release(0xFFFF);
    }
  }
  work_stack_release(top);
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WorkStackReleaseDeep)->Unit(benchmark::kMillisecond);

std::string build_list(int items) {
  std::string list;
  for (int i = 1; i <= items; ++i) {
    if (i > 1) list += ',';
    list += i % 7 == 0 ? "'quoted, " + std::to_string(i) + "'" : "ITEM" + std::to_string(i);
  }
  return list;
}

// Walks a 500-item list by number, as keyword tables and parameter records are read.
void BM_ListItemByNumber(benchmark::State& state) {
  std::string text = build_list(500);
  StringValue list = sv(text);
  for (auto _ : state) {
    std::uint32_t total = 0;
    for (std::uint16_t n = 1; n <= 500; ++n) total += list_item(list, ',', n).length;
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ListItemByNumber)->Unit(benchmark::kMicrosecond);

// Walks the same list in one pass with the item cursor.
void BM_ListItemCursor(benchmark::State& state) {
  std::string text = build_list(500);
  StringValue list = sv(text);
  for (auto _ : state) {
    std::uint32_t total = 0;
    std::uint32_t cursor = 0;
    StringValue item;
    while (list_item_next(list, ',', &cursor, &item)) total += item.length;
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ListItemCursor)->Unit(benchmark::kMicrosecond);

// Counts and searches the list (the keyword-lookup path).
void BM_ListCountAndFind(benchmark::State& state) {
  std::string text = build_list(500);
  StringValue list = sv(text);
  StringValue last = sv("ITEM500");
  for (auto _ : state) {
    benchmark::DoNotOptimize(list_count(list, ','));
    benchmark::DoNotOptimize(list_find(list, ',', last));
  }
}
BENCHMARK(BM_ListCountAndFind)->Unit(benchmark::kMicrosecond);

}  // namespace
