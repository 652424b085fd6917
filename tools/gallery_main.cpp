// tallyra-gallery: shows what the runtime's window layer can do.
//   tallyra-gallery [--headless] [--size WxH] [--screenshot FILE] [--print-layout]
// With --screenshot the gallery is drawn, written as a PNG and closed again (on the headless
// display no screen is needed). --print-layout writes the screen rectangles of its controls.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/ui.h"
#include "runtime/core/memory_pool.h"
#include "runtime/start/runtime_start.h"
#include "runtime/startup/message_box.h"
#include "runtime/win/message_loop.h"
#include "tools/gallery_window.h"

namespace {
struct Options {
  bool headless = false;
  bool print_layout = false;
  int width = 0, height = 0;
  const char* screenshot = nullptr;
};

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--headless")) {
      options->headless = true;
    } else if (!std::strcmp(argv[i], "--print-layout")) {
      options->print_layout = true;
    } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &options->width, &options->height) != 2 || options->width < 320 ||
          options->height < 240 || options->width > 8192 || options->height > 8192)
        return false;
    } else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
      options->screenshot = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fprintf(stderr, "usage: tallyra-gallery [--headless] [--size WxH] [--screenshot FILE] [--print-layout]\n");
    return 2;
  }
  pool_configure(512, 0xFFFF);
  // The runtime starts as an application of its own: no dictionary, no configuration, and the
  // gallery's own options are not handed to it.
  const char* program[] = {argv[0]};
  ResultCode started = runtime_start(nullptr, 1, sv(""), program, sv("GALLERY"), sv(kGalleryTitle), 0, nullptr);
  if (started) {
    std::fprintf(stderr, "tallyra-gallery: the runtime could not start (%u)\n", static_cast<unsigned>(started));
    runtime_shutdown();
    return 1;
  }
  UiConfig config{};
  config.display = options.headless ? DisplayKind::headless : DisplayKind::automatic;
  config.width = options.width;
  config.height = options.height;
  config.title = kGalleryTitle;
  if (!ui_init(config)) {
    std::fprintf(stderr, "tallyra-gallery: the display could not be opened\n");
    return 1;
  }
  int result = 0;
  WindowHandle window = gallery_open();
  if (!window) {
    std::fprintf(stderr, "tallyra-gallery: the window could not be created\n");
    result = 1;
  } else {
    message_box_set_main_window(window);
    if (options.print_layout) gallery_print_layout(window, stdout);
    if (options.screenshot) {
      ui_flush_screen();
      if (!ui_screenshot(options.screenshot)) {
        std::fprintf(stderr, "tallyra-gallery: cannot write %s\n", options.screenshot);
        result = 1;
      }
      ui_destroy_window(window);
    } else {
      std::printf("ready\n");
      std::fflush(stdout);
      run_window_loop(window);
      std::printf("edit=%s\n", gallery_last_edit_text().c_str());
    }
  }
  message_box_set_main_window(0);
  // The window layer is released by the runtime's end, before the window system goes.
  int exit_code = runtime_finish(nullptr, 0);
  ui_shutdown();
  return result ? result : exit_code;
}
