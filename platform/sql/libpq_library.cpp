// The table of libpq functions, filled once from the shared library. It owns nothing but the
// handle, which stays loaded until the process ends.
#include "platform/sql/libpq_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

LibpqLibrary g_library;
int g_state = 0;  // 0 not tried, 1 loaded, 2 failed

bool load() {
  void* handle = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "tallyra: the database library (libpq) cannot be loaded: %s\n", ::dlerror());
    return false;
  }
#define TALLYRA_LIBPQ_RESOLVE(name)                                                       \
  g_library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
  if (!g_library.name) {                                                                  \
    std::fprintf(stderr, "tallyra: the database library has no %s\n", #name);            \
    return false;                                                                         \
  }
  TALLYRA_LIBPQ_FUNCTIONS(TALLYRA_LIBPQ_RESOLVE)
#undef TALLYRA_LIBPQ_RESOLVE
  return true;
}

}  // namespace

const LibpqLibrary* libpq_library() {
  if (g_state == 0) g_state = load() ? 1 : 2;
  return g_state == 1 ? &g_library : nullptr;
}

bool libpq_loaded() { return g_state == 1; }
