/*
 * Wraps one input at a time between fuzz_begin and fuzz_end, which must be called as a pair
 * because they share g_mark. The folder helpers work outside that pair: the first request creates
 * the folder, and its files outlive fuzz_end, so a later input still finds those it doesn't
 * replace or remove. Failed checks end the process through fuzz_fail.
 */
#include "fuzz/fuzz_runtime.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/startup/environment_store.h"

namespace {

StackMark g_mark = 0;
std::string g_folder;

void remove_folder() {
  // The error_code overload keeps a failed removal from throwing inside an exit handler, which
  // would terminate the process.
  std::error_code ignored;
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ignored);
}

}  // namespace

[[noreturn]] void fuzz_fail(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

void fuzz_begin() {
  if (pool_init() != 0) fuzz_fail("the memory pool cannot be set up");
  if (env_init() != 0) fuzz_fail("the environment store cannot be set up");
  if (value_tables_init() != 0) fuzz_fail("the value tables cannot be set up");
  if (system_variables_init() != 0) fuzz_fail("the system variables cannot be set up");
  record_error(2, 0, 0, 0);
  g_mark = work_stack_mark();
}

void fuzz_end() {
  // Compared before the release below, which would otherwise hide the imbalance.
  if (work_stack_mark() != g_mark) fuzz_fail("the work stack was left above the input's mark");
  work_stack_release(g_mark);
  record_error(2, 0, 0, 0);
  hook_clear_all();
  arrays_free_all();
  value_tables_free_all();
  env_free();
  work_stack_destroy();
  // Must follow the frees above, or blocks the stores still hold would count as left behind.
  if (pool_shutdown(false) != 0) fuzz_fail("a memory pool block was left behind");
  pool_shutdown(true);
}

StringValue fuzz_text(const std::uint8_t* data, std::size_t size) {
  // Without the cut the 16-bit length would wrap: 65,536 bytes would become 0.
  std::size_t length = size > 65535 ? 65535 : size;
  return StringValue{reinterpret_cast<const char*>(data), static_cast<std::uint16_t>(length)};
}

void fuzz_split(const std::uint8_t* data, std::size_t size, std::string* first, std::string* second) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = size ? std::memchr(bytes, 0, size) : nullptr;
  if (!nul) {
    first->assign(bytes, size);
    second->clear();
    return;
  }
  std::size_t at = static_cast<const char*>(nul) - bytes;
  first->assign(bytes, at);
  // Later NULs stay in the second text: A NUL B NUL C has size 5 and at 1, so 3 bytes follow.
  second->assign(bytes + at + 1, size - at - 1);
}

const std::string& fuzz_folder() {
  if (g_folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyra-fuzz-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) fuzz_fail("no private folder can be made");
    g_folder = pattern;
    // abort skips exit handlers, so the folder remains after a finding.
    std::atexit(remove_folder);
  }
  return g_folder;
}

std::string fuzz_folder_windows() {
  std::string path = fuzz_folder();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void fuzz_write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(fuzz_folder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) fuzz_fail("a file of the private folder cannot be written");
}

void fuzz_write_file(const std::string& name, const std::string& bytes) {
  fuzz_write_file(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
