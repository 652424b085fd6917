// The SDL2 display: one window that is the desktop of our window manager.
// The frame buffer is copied to the window surface; mouse, touch, keyboard
// and text input become display events (a finger is a left mouse button).
#include <SDL.h>

#include <cstring>

#include "platform/display/display_backend.h"
#include "platform/display/sdl_library.h"
#include "platform/text/encoding.h"

namespace {

// The size is the one the window really got. It gives the dimensions of the surface wrapped around
// the frame buffer and scales finger positions to pixels.
struct SdlState {
  SDL_Window* window = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

SdlState sdl;
const SdlLibrary* sdl_lib = nullptr;  // set by sdl_open before anything else runs

// Virtual key of an SDL key (0 when the key has none).
std::uint16_t virtual_key_of(SDL_Keycode key) {
  // SDL's letter keycodes are the lowercase characters, while virtual keys use the uppercase ones:
  // SDLK_c gives 0x43.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint16_t>(0x41 + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint16_t>(0x30 + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<std::uint16_t>(0x70 + (key - SDLK_F1));
  // SDL numbers the keypad from 1 to 9 and puts 0 after 9, so keypad 0 cannot join this range and
  // has its own case below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<std::uint16_t>(0x61 + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    // Left and right keys share one virtual key, so the program cannot tell them apart.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
  }
}

// Each KMOD mask covers the left and the right key. Other states, such as Caps Lock, are dropped.
std::uint8_t modifiers_of(std::uint16_t mod) {
  std::uint8_t bits = 0;
  if (mod & KMOD_SHIFT) bits |= display_mod::shift;
  if (mod & KMOD_CTRL) bits |= display_mod::control;
  if (mod & KMOD_ALT) bits |= display_mod::alt;
  return bits;
}

void present_rect(const std::uint32_t* pixels, std::int32_t stride, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height) {
  if (!sdl.window || !pixels) return;
  // The surface is fetched on each call because SDL invalidates it when the window changes size; a
  // kept pointer could go stale.
  SDL_Surface* target = sdl_lib->SDL_GetWindowSurface(sdl.window);
  if (!target) return;
  // This wraps the frame buffer without copying it, and the blit only reads it, which is why const
  // can be cast away. SDL's RGB888 has 32 bits per pixel here and matches 0x00RRGGBB.
  SDL_Surface* source = sdl_lib->SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), sdl.width,
                                                           sdl.height, 32, stride, SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_Rect area{x, y, width, height};
  // The same rectangle serves as source and destination, as both surfaces start at the window's
  // corner. SDL writes the clipped destination back into it, and that is the area updated below.
  sdl_lib->SDL_UpperBlit(source, &area, target, &area);
  // This frees only the wrapper; the pixels belong to the display.
  sdl_lib->SDL_FreeSurface(source);
  sdl_lib->SDL_UpdateWindowSurfaceRects(sdl.window, &area, 1);
}

// Turns one SDL event into at most one display event. The event starts zeroed, so fields a case
// does not set stay 0, and a case that returns instead of breaking queues nothing.
void translate(const SDL_Event& sdl_event) {
  DisplayEvent event{};
  switch (sdl_event.type) {
    case SDL_QUIT:
      event.kind = display_event::quit;
      break;
    case SDL_WINDOWEVENT:
      if (sdl_event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          sdl_event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // The whole window is painted again from the frame buffer at once, so the program does not
        // have to redraw for it.
        present_rect(display_frame(), sdl.width * 4, 0, 0, sdl.width, sdl.height);
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (sdl_event.button.which == SDL_TOUCH_MOUSEID) return;  // the finger event comes on its own
      event.kind = sdl_event.type == SDL_MOUSEBUTTONDOWN ? display_event::mouse_down : display_event::mouse_up;
      // Every button other than left and right, side buttons included, is reported as 2.
      event.button = sdl_event.button.button == SDL_BUTTON_LEFT ? 1 : sdl_event.button.button == SDL_BUTTON_RIGHT ? 3 : 2;
      event.x = sdl_event.button.x;
      event.y = sdl_event.button.y;
      // SDL's mouse events carry no modifiers, so the current keyboard state is asked for.
      event.modifiers = modifiers_of(static_cast<std::uint16_t>(sdl_lib->SDL_GetModState()));
      break;
    case SDL_MOUSEMOTION:
      // SDL also makes mouse motion out of touches; without this test a finger would move the
      // mouse twice.
      if (sdl_event.motion.which == SDL_TOUCH_MOUSEID) return;
      event.kind = display_event::mouse_move;
      event.x = sdl_event.motion.x;
      event.y = sdl_event.motion.y;
      break;
    case SDL_MOUSEWHEEL:
      event.kind = display_event::wheel;
      event.y = sdl_event.wheel.y;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      event.kind = sdl_event.type == SDL_FINGERDOWN ? display_event::mouse_down
                   : sdl_event.type == SDL_FINGERUP ? display_event::mouse_up
                                                    : display_event::mouse_move;
      event.button = 1;
      // SDL gives finger positions as fractions of the window: 0.25 on a width of 1024 is pixel
      // 256.
      event.x = static_cast<std::int32_t>(sdl_event.tfinger.x * static_cast<float>(sdl.width));
      event.y = static_cast<std::int32_t>(sdl_event.tfinger.y * static_cast<float>(sdl.height));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event.kind = sdl_event.type == SDL_KEYDOWN ? display_event::key_down : display_event::key_up;
      event.key = virtual_key_of(sdl_event.key.keysym.sym);
      event.modifiers = modifiers_of(sdl_event.key.keysym.mod);
      // A key without a virtual key is dropped here, but a character it types can still arrive as
      // SDL_TEXTINPUT.
      if (event.key == 0) return;
      break;
    case SDL_TEXTINPUT: {
      event.kind = display_event::text;
      const char* text = sdl_event.text.text;
      std::size_t length = text_utf8_to_cp1252(text, std::strlen(text), event.text, sizeof event.text, kTextDrop);
      // Text with no character in Windows-1252 converts to nothing and makes no event.
      if (length == 0) return;
      event.text_length = static_cast<std::uint8_t>(length);
      break;
    }
    default:
      return;
  }
  display_queue_event(event);
}

bool sdl_open(const DisplayConfig& config, std::int32_t* width, std::int32_t* height) {
  // The library is loaded on the first attempt to open a window. A failure returns false, which
  // lets display_open turn to the headless screen when the kind was automatic.
  sdl_lib = sdl_library();
  if (!sdl_lib) return false;
  // The screen is painted in software: the window's own frame buffer (XShm on X11) is all it needs.
  // Without this SDL builds its frame buffer on an OpenGL texture and loads the GL drivers (the
  // software one: LLVM included) only to copy the same pixels. The environment can still ask for it.
  sdl_lib->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl_lib->SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  sdl_lib->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  std::uint32_t flags = SDL_WINDOW_SHOWN;
  std::int32_t w = config.width, h = config.height;
  // One missing side is enough for full screen, and the other is then ignored: 800 x 0 opens at
  // the desktop size.
  if (w <= 0 || h <= 0) {
    SDL_DisplayMode mode;
    if (sdl_lib->SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      w = mode.w;
      h = mode.h;
    } else {
      w = 1024;
      h = 768;
    }
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  sdl.window = sdl_lib->SDL_CreateWindow(config.title ? config.title : "Tallyra", SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!sdl.window) {
    // sdl_close does nothing without a window, so SDL has to be shut down here.
    sdl_lib->SDL_Quit();
    return false;
  }
  // The window system may give another size than the one asked for. The real one is reported back,
  // and display_open sizes the frame buffer from it.
  sdl_lib->SDL_GetWindowSize(sdl.window, &w, &h);
  sdl.width = w;
  sdl.height = h;
  *width = w;
  *height = h;
  // Typed characters come as SDL_TEXTINPUT events, apart from the key events, and only while text
  // input is on.
  sdl_lib->SDL_StartTextInput();
  return true;
}

void sdl_close() {
  // The null window makes a second close harmless.
  if (!sdl.window) return;
  sdl_lib->SDL_StopTextInput();
  sdl_lib->SDL_DestroyWindow(sdl.window);
  sdl.window = nullptr;
  sdl_lib->SDL_Quit();
}

bool sdl_poll(std::int32_t timeout_ms) {
  SDL_Event event;
  bool queued = false;
  // Only this first call may wait: 0 does not, a negative timeout waits without limit, and a
  // positive one waits that many milliseconds.
  int got = timeout_ms == 0 ? sdl_lib->SDL_PollEvent(&event)
            : timeout_ms < 0 ? sdl_lib->SDL_WaitEvent(&event)
                             : sdl_lib->SDL_WaitEventTimeout(&event, timeout_ms);
  while (got) {
    translate(event);
    queued = true;
    // Whatever else is pending is taken without waiting, so a burst of input is handled in one
    // poll.
    got = sdl_lib->SDL_PollEvent(&event);
  }
  return queued;
}

}  // namespace

const DisplayBackend display_sdl_backend = {DisplayKind::sdl, sdl_open, sdl_close, present_rect, sdl_poll};
