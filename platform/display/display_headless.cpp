// The headless display: an in-memory screen. Input comes only from
// display_inject_event; waiting sleeps until the timeout.
#include <time.h>

#include "platform/display/display_backend.h"

namespace {

// Each side falls back separately: 800 x 0 opens as 800 x 768.
bool headless_open(const DisplayConfig& config, std::int32_t* width, std::int32_t* height) {
  *width = config.width > 0 ? config.width : 1024;
  *height = config.height > 0 ? config.height : 768;
  return true;
}

void headless_close() {}

void headless_present(const std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

bool headless_poll(std::int32_t timeout_ms) {
  if (timeout_ms > 0) {
    // The nanosecond part must stay below one second, so the time is split: 1500 ms is 1 s and
    // 500000000 ns.
    timespec delay{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
    nanosleep(&delay, nullptr);
  }
  // Injected events go straight to the display's queue, so there is never anything to move here.
  return false;
}

}  // namespace

const DisplayBackend display_headless_backend = {DisplayKind::headless, headless_open, headless_close,
                                                 headless_present, headless_poll};
