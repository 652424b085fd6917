// The expression evaluator side by side with Lua 5.4: a typical till statement list
// evaluated again and again, with 10 and with 1,000 variables defined. Ours runs two ways:
// re-read on every call (expression_evaluate with the statement cache off) and cached (the
// statement list compiled on its first evaluation, as the till runs it). Lua runs it two ways:
// re-read on every call (luaL_loadstring + lua_pcall) and compiled once (the loaded chunk called
// again). Lua's FIT and MASK helpers are written in C, as ours are native. The summary at the
// end gives the medians (with --benchmark_repetitions) or the single runs, in ns per run, and
// the ratios ours-cached : Lua-compiled-once and ours-re-read : Lua-re-read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_summary.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/statement_cache.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "runtime/start/layer_install.h"
#include "runtime/startup/environment_store.h"

#ifdef TALLYRA_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

const char kStatements[] = "TOTAL#=PRICE#*QTY%;DESC$=FN$TRIM(NAME$;'FIT');T$=FN$MASK('#,###.##';TOTAL#)";
const char kArithmetic[] = "TOTAL#=PRICE#*QTY%;NET#=TOTAL#-TOTAL#%21;OK%=NET#>0&&QTY%<100";

// The same work in Lua: trimming and upper-casing, and a grouped two-decimal mask.
const char kLuaStatements[] = "TOTAL=PRICE*QTY;DESC=FIT(NAME);T=MASK('#,###.##',TOTAL)";
const char kLuaArithmetic[] = "TOTAL=PRICE*QTY;NET=TOTAL-TOTAL*21/100;OK=(NET>0 and QTY<100)";
#ifdef TALLYRA_HAVE_LUA
// FIT(s): blanks trimmed on both sides, upper-cased (Latin-1 letters too).
int lua_fit(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  std::size_t from = 0;
  while (from < length && text[from] == ' ') ++from;
  while (length > from && text[length - 1] == ' ') --length;
  char out[512];
  std::size_t n = length - from < sizeof out ? length - from : sizeof out;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[from + i]);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<unsigned char>(c - 0x20);
    out[i] = static_cast<char>(c);
  }
  lua_pushlstring(L, out, n);
  return 1;
}

// MASK('#,###.##', v): two decimals, thousands grouped with commas.
int lua_mask(lua_State* L) {
  luaL_checkstring(L, 1);
  double value = luaL_checknumber(L, 2);
  char digits[64];
  int n = std::snprintf(digits, sizeof digits, "%.2f", value);
  char out[96];
  int o = 0;
  int start = digits[0] == '-' ? 1 : 0;
  if (start) out[o++] = '-';
  int integer = n - 3 - start;
  for (int i = 0; i < integer; ++i) {
    if (i > 0 && (integer - i) % 3 == 0) out[o++] = ',';
    out[o++] = digits[start + i];
  }
  for (int i = n - 3; i < n; ++i) out[o++] = digits[i];
  lua_pushlstring(L, out, static_cast<std::size_t>(o));
  return 1;
}
#endif

// A fresh runtime with `count` variables besides the statement's own.
void start_runtime(int count) {
  if (pool_is_initialised()) {
    arrays_free_all();
    value_tables_free_all();
    env_free();
    pool_shutdown(true);
  }
  pool_configure(512, 0xFFFF);
  pool_init();
  runtime_install_layers();
  env_init();
  value_tables_init();
  system_variables_init();
  expression_execute(sv("PRICE#=12.5;QTY%=3;NAME$='  caf\xE9 con leche  '"));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string statement = i % 3 == 0 ? "V" + n + "#=" + n + ".25" : i % 3 == 1 ? "V" + n + "%=" + n : "V" + n + "$='v" + n + "'";
    expression_execute(sv(statement));
  }
}

void run_tallyra(benchmark::State& state, const char* text, bool cached) {
  statement_cache_set_enabled(cached);
  start_runtime(static_cast<int>(state.range(0)));
  const StringValue value = sv(text);
  const StackMark mark = work_stack_mark();
  ResultCode code = 0;
  for (auto _ : state) {
    code = expression_evaluate(value);
    work_stack_release(mark);
  }
  if (code >= 128) state.SkipWithError(("expression_evaluate failed with " + std::to_string(code)).c_str());
  state.SetItemsProcessed(state.iterations());
  statement_cache_set_enabled(true);
}

void BM_Tallyra_TillStatements(benchmark::State& state) { run_tallyra(state, kStatements, false); }
void BM_Tallyra_Arithmetic(benchmark::State& state) { run_tallyra(state, kArithmetic, false); }
void BM_TallyraCached_TillStatements(benchmark::State& state) { run_tallyra(state, kStatements, true); }
void BM_TallyraCached_Arithmetic(benchmark::State& state) { run_tallyra(state, kArithmetic, true); }
BENCHMARK(BM_Tallyra_TillStatements)->Arg(10)->Arg(1000);
BENCHMARK(BM_Tallyra_Arithmetic)->Arg(10)->Arg(1000);
BENCHMARK(BM_TallyraCached_TillStatements)->Arg(10)->Arg(1000);
BENCHMARK(BM_TallyraCached_Arithmetic)->Arg(10)->Arg(1000);

#ifdef TALLYRA_HAVE_LUA
lua_State* start_lua(int count) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "FIT", lua_fit);
  lua_register(L, "MASK", lua_mask);
  luaL_dostring(L, "PRICE=12.5;QTY=3;NAME='  caf\xE9 con leche  '");
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string statement = i % 3 == 0 ? "V" + n + "=" + n + ".25" : i % 3 == 1 ? "V" + n + "=" + n : "V" + n + "='v" + n + "'";
    luaL_dostring(L, statement.c_str());
  }
  return L;
}

// Re-read on every call.
void run_lua(benchmark::State& state, const char* text) {
  lua_State* L = start_lua(static_cast<int>(state.range(0)));
  int status = 0;
  for (auto _ : state) {
    status = luaL_loadstring(L, text);
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    if (status != 0) break;
  }
  if (status != 0) state.SkipWithError(lua_tostring(L, -1));
  state.SetItemsProcessed(state.iterations());
  lua_close(L);
}

// Compiled once, the chunk called again.
void run_lua_compiled(benchmark::State& state, const char* text) {
  lua_State* L = start_lua(static_cast<int>(state.range(0)));
  int status = luaL_loadstring(L, text);
  for (auto _ : state) {
    if (status != 0) break;
    lua_pushvalue(L, -1);
    status = lua_pcall(L, 0, 0, 0);
  }
  if (status != 0) state.SkipWithError(lua_tostring(L, -1));
  state.SetItemsProcessed(state.iterations());
  lua_close(L);
}

void BM_Lua_TillStatements(benchmark::State& state) { run_lua(state, kLuaStatements); }
void BM_Lua_Arithmetic(benchmark::State& state) { run_lua(state, kLuaArithmetic); }
void BM_LuaCompiled_TillStatements(benchmark::State& state) { run_lua_compiled(state, kLuaStatements); }
void BM_LuaCompiled_Arithmetic(benchmark::State& state) { run_lua_compiled(state, kLuaArithmetic); }
BENCHMARK(BM_Lua_TillStatements)->Arg(10)->Arg(1000);
BENCHMARK(BM_Lua_Arithmetic)->Arg(10)->Arg(1000);
BENCHMARK(BM_LuaCompiled_TillStatements)->Arg(10)->Arg(1000);
BENCHMARK(BM_LuaCompiled_Arithmetic)->Arg(10)->Arg(1000);
#endif

// ns per run by work ("TillStatements/10") and row ("Tallyra", "TallyraCached", "Lua", "LuaCompiled"):
// the median when repetitions ran, else the single run.
std::map<std::string, std::map<std::string, double>> costs(const BenchSummaryReporter& reporter) {
  std::map<std::string, std::map<std::string, double>> c;
  for (const auto& [full_name, cost] : reporter.costs()) {
    std::string name = cost.function_name;  // "BM_TallyraCached_TillStatements"
    if (name.rfind("BM_", 0) != 0) continue;
    name = name.substr(3);
    const std::size_t underscore = name.find('_');
    if (underscore == std::string::npos || cost.items_per_second <= 0) continue;
    c[name.substr(underscore + 1) + "/" + cost.args][name.substr(0, underscore)] = 1e9 / cost.items_per_second;
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nns per run (work/variables defined)\n");
  std::printf("%-22s %12s %12s %12s %12s %14s %14s\n", "", "ours", "ours cached", "Lua", "Lua compiled",
              "cached:compiled", "ours:Lua");
  for (auto& [work, rows] : costs(reporter)) {
    auto ns = [&rows](const char* row) { auto it = rows.find(row); return it == rows.end() ? 0.0 : it->second; };
    const double ours = ns("Tallyra"), cached = ns("TallyraCached"), lua = ns("Lua"), compiled = ns("LuaCompiled");
    std::printf("%-22s %12.0f %12.0f %12.0f %12.0f %13.2fx %13.2fx\n", work.c_str(), ours, cached, lua, compiled,
                cached > 0 ? compiled / cached : 0.0, ours > 0 ? lua / ours : 0.0);
  }
  std::printf("(ratios: Lua's cost over ours; above 1 we are faster)\n");
  benchmark::Shutdown();
  return 0;
}
