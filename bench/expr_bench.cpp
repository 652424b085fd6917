// The expression evaluator side by side with Lua 5.4: a typical till statement list,
// re-read on every call (expression_evaluate; luaL_loadstring + lua_pcall), with 10 and
// with 1,000 variables defined.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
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
const char kLuaLibrary[] =
    "function FIT(s) return (s:match('^%s*(.-)%s*$')):upper() end\n"
    "function MASK(m, v)\n"
    "  local s = string.format('%.2f', v)\n"
    "  local int, frac = s:match('^(-?%d+)%.(%d+)$')\n"
    "  int = int:reverse():gsub('(%d%d%d)', '%1,'):reverse():gsub('^(-?),', '%1')\n"
    "  return int .. '.' .. frac\n"
    "end\n";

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

void run_tallyra(benchmark::State& state, const char* text) {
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
}

void BM_Tallyra_TillStatements(benchmark::State& state) { run_tallyra(state, kStatements); }
void BM_Tallyra_Arithmetic(benchmark::State& state) { run_tallyra(state, kArithmetic); }
BENCHMARK(BM_Tallyra_TillStatements)->Arg(10)->Arg(1000);
BENCHMARK(BM_Tallyra_Arithmetic)->Arg(10)->Arg(1000);

#ifdef TALLYRA_HAVE_LUA
void run_lua(benchmark::State& state, const char* text) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, kLuaLibrary);
  luaL_dostring(L, "PRICE=12.5;QTY=3;NAME='  caf\xE9 con leche  '");
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string statement = i % 3 == 0 ? "V" + n + "=" + n + ".25" : i % 3 == 1 ? "V" + n + "=" + n : "V" + n + "='v" + n + "'";
    luaL_dostring(L, statement.c_str());
  }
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

void BM_Lua_TillStatements(benchmark::State& state) { run_lua(state, kLuaStatements); }
void BM_Lua_Arithmetic(benchmark::State& state) { run_lua(state, kLuaArithmetic); }
BENCHMARK(BM_Lua_TillStatements)->Arg(10)->Arg(1000);
BENCHMARK(BM_Lua_Arithmetic)->Arg(10)->Arg(1000);
#endif

}  // namespace
