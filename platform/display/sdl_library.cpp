// The table of SDL2 functions, filled once from the shared library. It owns nothing but the
// handle, which stays loaded until the process ends (SDL keeps threads and atexit handlers).
#include "platform/display/sdl_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

SdlLibrary g_library;
int g_state = 0;  // 0 not tried, 1 loaded, 2 failed

bool load() {
  void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "tallyra: SDL2 cannot be loaded: %s\n", ::dlerror());
    return false;
  }
#define TALLYRA_SDL_RESOLVE(name)                                                         \
  g_library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
  if (!g_library.name) {                                                                  \
    std::fprintf(stderr, "tallyra: the SDL2 library has no %s\n", #name);                 \
    return false;                                                                         \
  }
  TALLYRA_SDL_FUNCTIONS(TALLYRA_SDL_RESOLVE)
#undef TALLYRA_SDL_RESOLVE
  return true;
}

}  // namespace

const SdlLibrary* sdl_library() {
  if (g_state == 0) g_state = load() ? 1 : 2;
  return g_state == 1 ? &g_library : nullptr;
}
