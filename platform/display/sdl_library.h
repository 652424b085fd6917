#pragma once
// SDL2, loaded when the first real window is opened instead of when the program starts: a
// program that never shows a window (tallyra-tool eval, export, check...) does not pay for
// loading SDL and the forty-odd libraries behind it. The functions the SDL display calls are
// reached through one table, filled from the library on first use.
#include <SDL.h>

#define TALLYRA_SDL_FUNCTIONS(X)                                                                   \
  X(SDL_Init) X(SDL_Quit) X(SDL_SetHint) X(SDL_GetDesktopDisplayMode) X(SDL_CreateWindow)          \
  X(SDL_DestroyWindow) X(SDL_GetWindowSize) X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_FreeSurface) X(SDL_UpperBlit) X(SDL_GetModState)      \
  X(SDL_PollEvent) X(SDL_WaitEvent) X(SDL_WaitEventTimeout) X(SDL_StartTextInput)                   \
  X(SDL_StopTextInput) X(SDL_GetError)

struct SdlLibrary {
#define TALLYRA_SDL_POINTER(name) decltype(&::name) name;
  TALLYRA_SDL_FUNCTIONS(TALLYRA_SDL_POINTER)
#undef TALLYRA_SDL_POINTER
};

// The loaded library's functions; nullptr (with a line on stderr, once) when SDL2 cannot be loaded
// or lacks one of them.
const SdlLibrary* sdl_library();
