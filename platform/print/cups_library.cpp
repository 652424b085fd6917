// The table of libcups functions, filled once from the shared library. It owns nothing but the
// handle, which stays loaded until the process ends.
#include "platform/print/cups_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

CupsLibrary g_library;
int g_state = 0;  // 0 not tried, 1 loaded, 2 failed

bool load() {
  void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "tallyra: the printing library (libcups) cannot be loaded: %s\n", ::dlerror());
    return false;
  }
#define TALLYRA_CUPS_RESOLVE(name)                                                        \
  g_library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
  if (!g_library.name) {                                                                  \
    std::fprintf(stderr, "tallyra: the printing library has no %s\n", #name);             \
    return false;                                                                         \
  }
  TALLYRA_CUPS_FUNCTIONS(TALLYRA_CUPS_RESOLVE)
#undef TALLYRA_CUPS_RESOLVE
  return true;
}

}  // namespace

const CupsLibrary* cups_library() {
  if (g_state == 0) g_state = load() ? 1 : 2;
  return g_state == 1 ? &g_library : nullptr;
}
