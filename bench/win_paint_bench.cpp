// Repainting a full 1920 x 1080 screen of 60 owner-drawn buttons (the till's way of painting its
// pads: rounded rectangles in the button's colour, captions in a font that fits), time per frame.
// Also the time of the layout and creation of such a pad.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ui/ui.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/value_table.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/screens/control_colour.h"
#include "runtime/screens/form_table.h"
#include "runtime/start/layer_install.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/button_pad.h"
#include "runtime/win/owner_button_paint.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_layer.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"

namespace {

LResult painting_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::draw_item) {
    const auto* item = reinterpret_cast<const DrawItem*>(lparam);
    std::int16_t colour = register_control_colour(window, item->control_id, -1);
    paint_owner_button(*item, colour == 9 ? gfx_rgb(0xFF, 0xE0, 0xE0) : gfx_rgb(0xE0, 0xFF, 0xE0));
    return 1;
  }
  return standard_window_procedure(window, message, wparam, lparam);
}

std::string sixty_captions() {
  std::string list = "/#9";
  const char* words[] = {"Agua", "Pan", "Leche", "Cafe con leche", "Fruta", "7", "Aceite de oliva", "OFF", "prn", "cta"};
  for (int i = 0; i < 60; ++i) list += std::string(",") + words[i % 10];
  return list;
}

struct Screen {
  WindowHandle window = 0;
  bool start() {
    pool_configure(512, 0xFFFF);
    if (pool_init() || runtime_install_layers() || env_init() || value_tables_init() || system_variables_init()) return false;
    env_write(env::settings, env::apname, sv("BENCH"));
    UiConfig config{};
    config.display = DisplayKind::headless;
    config.width = 1920;
    config.height = 1080;
    if (!ui_init(config)) return false;
    select_screen_font(0, -1, -1, 400, sv("Courier New"));
    window = create_app_window(11, 0, sv("Paint"), 0, -1, -1, painting_procedure);
    if (!window) return false;
    form_create(screen_record_create(64, 0), window);
    set_show_mode(-1);
    return true;
  }
  void stop() {
    window_layer_reset();
    ui_shutdown();
    arrays_free_all();
    value_tables_free_all();
    env_free();
    pool_shutdown(true);
  }
};

void BM_RepaintSixtyOwnerDrawnButtons(benchmark::State& state) {
  Screen screen;
  if (!screen.start()) {
    state.SkipWithError("the headless screen could not start");
    return;
  }
  build_button_pad(screen.window, 10, kPadAutomatic, kPadAutomatic, sv(sixty_captions()), 3650, 3);
  ui_update_window(screen.window);
  for (auto _ : state) {
    ui_invalidate(screen.window, nullptr, true);
    ui_update_window(screen.window);
  }
  state.counters["buttons"] = 60;
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  screen.stop();
}
BENCHMARK(BM_RepaintSixtyOwnerDrawnButtons)->Unit(benchmark::kMillisecond);

void BM_BuildSixtyButtonPad(benchmark::State& state) {
  Screen screen;
  if (!screen.start()) {
    state.SkipWithError("the headless screen could not start");
    return;
  }
  std::string captions = sixty_captions();
  for (auto _ : state) {
    build_button_pad(screen.window, 10, kPadAutomatic, kPadAutomatic, sv(captions), 3650, 3);
    state.PauseTiming();
    for (std::uint16_t id = 3650; WindowHandle b = ui_get_item(screen.window, id); ++id) ui_destroy_window(b);
    state.ResumeTiming();
  }
  screen.stop();
}
BENCHMARK(BM_BuildSixtyButtonPad)->Unit(benchmark::kMillisecond);

}  // namespace
