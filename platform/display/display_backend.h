#pragma once
// The interface every display backend fills in (internal to platform/display).
#include <cstdint>

#include "platform/display/display.h"

struct DisplayBackend {
  DisplayKind kind;
  // Opens at the wanted size (0: the backend's default); stores the real size; false on failure.
  bool (*open)(const DisplayConfig& config, std::int32_t* width, std::int32_t* height);
  void (*close)();
  // Shows part of the frame buffer.
  void (*present)(const std::uint32_t* pixels, std::int32_t stride, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height);
  // Moves the backend's pending input into display_queue_event; waits up to timeout_ms
  // (-1 no limit, 0 no wait) when there is none. True when it queued something.
  bool (*poll)(std::int32_t timeout_ms);
};

extern const DisplayBackend display_sdl_backend;
extern const DisplayBackend display_headless_backend;

// Adds an event at the end of the display's queue (backends call this).
void display_queue_event(const DisplayEvent& event);
// Current frame buffer (for a backend's expose handling).
const std::uint32_t* display_frame();
