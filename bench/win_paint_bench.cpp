// Repainting a full 1920 x 1080 screen of 60 owner-drawn buttons (the till's way of painting its
// pads: rounded rectangles in the button's colour, captions in a font that fits), time per frame.
// Also the time of the layout and creation of such a pad. The floor beside it paints the same
// buttons (their rectangles and captions taken from the built pad) with plain cairo calls on an
// image surface of the screen's size: the rounded rectangle filled and outlined, the caption
// centred in a font sized to fit, no window layer between. A second floor row also copies that image
// onto a separate screen image of the same size each frame, as a window system keeping each window's
// own image must (ours does: the window's image is put on the screen after its paint). The summary
// at the end gives the repaint's ratio to both (medians when repeated).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_window.h"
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

struct FloorButton {
  double x, y, w, h;
  std::string caption;
  bool red;
};

void rounded_rectangle(cairo_t* cr, const FloorButton& b, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, b.x + b.w - r, b.y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, M_PI / 2);
  cairo_arc(cr, b.x + r, b.y + b.h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, b.x + r, b.y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void plain_cairo_floor(benchmark::State& state, bool copy_to_screen) {
  Screen screen;
  if (!screen.start()) {
    state.SkipWithError("the headless screen could not start");
    return;
  }
  build_button_pad(screen.window, 10, kPadAutomatic, kPadAutomatic, sv(sixty_captions()), 3650, 3);
  std::vector<FloorButton> buttons;
  GfxRect frame = ui_get_window_rect(screen.window);
  for (std::uint16_t id = 3650; WindowHandle b = ui_get_item(screen.window, id); ++id) {
    GfxRect r = ui_get_window_rect(b);
    char text[128];
    std::int32_t length = ui_get_text(b, text, sizeof text);
    buttons.push_back(FloorButton{static_cast<double>(r.left - frame.left), static_cast<double>(r.top - frame.top),
                                  static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top),
                                  std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0),
                                  register_control_colour(screen.window, id, -1) == 9});
  }
  screen.stop();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_t* screen_image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_t* screen_cr = cairo_create(screen_image);
  cairo_set_operator(screen_cr, CAIRO_OPERATOR_SOURCE);
  cairo_select_font_face(cr, "Courier New", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    for (const FloorButton& b : buttons) {
      rounded_rectangle(cr, b, 2.5);
      if (b.red)
        cairo_set_source_rgb(cr, 1.0, 0xE0 / 255.0, 0xE0 / 255.0);
      else
        cairo_set_source_rgb(cr, 0xE0 / 255.0, 1.0, 0xE0 / 255.0);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      if (b.caption.empty()) continue;
      double size = std::min(b.h * 0.4, b.w / (0.6 * static_cast<double>(b.caption.size()) + 1));
      cairo_set_font_size(cr, size);
      cairo_text_extents_t extents;
      cairo_text_extents(cr, b.caption.c_str(), &extents);
      cairo_move_to(cr, b.x + (b.w - extents.x_advance) / 2, b.y + (b.h + extents.height) / 2);
      cairo_show_text(cr, b.caption.c_str());
    }
    cairo_surface_flush(surface);
    if (copy_to_screen) {
      cairo_set_source_surface(screen_cr, surface, 0, 0);
      cairo_paint(screen_cr);
      cairo_surface_flush(screen_image);
    }
  }
  state.counters["buttons"] = static_cast<double>(buttons.size());
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  cairo_destroy(screen_cr);
  cairo_surface_destroy(screen_image);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_PlainCairoSixtyButtonsFloor(benchmark::State& state) { plain_cairo_floor(state, false); }
BENCHMARK(BM_PlainCairoSixtyButtonsFloor)->Unit(benchmark::kMillisecond);
void BM_PlainCairoSixtyButtonsFloorCopiedToScreen(benchmark::State& state) { plain_cairo_floor(state, true); }
BENCHMARK(BM_PlainCairoSixtyButtonsFloorCopiedToScreen)->Unit(benchmark::kMillisecond);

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

// CPU milliseconds per frame by benchmark name: the median when repeated, else the one run.
std::map<std::string, double>& timings() {
  static std::map<std::string, double> all;
  return all;
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type != Run::RT_Aggregate && timings().count(name) && run.repetitions > 1) continue;
      timings()[name] = run.GetAdjustedCPUTime();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto found = [](const char* name) {
    auto at = timings().find(name);
    return at == timings().end() ? 0.0 : at->second;
  };
  double ours = found("BM_RepaintSixtyOwnerDrawnButtons"), floor = found("BM_PlainCairoSixtyButtonsFloor");
  double copied = found("BM_PlainCairoSixtyButtonsFloorCopiedToScreen");
  if (ours > 0 && floor > 0)
    std::printf("\n60-button pad at 1920x1080, CPU per frame: window layer %.3f ms; plain cairo %.3f ms (ratio %.2fx)",
                ours, floor, ours / floor);
  if (ours > 0 && copied > 0) std::printf("; plain cairo copied to a screen image %.3f ms (ratio %.2fx)", copied, ours / copied);
  if (ours > 0 && floor > 0) std::printf("\n");
  benchmark::Shutdown();
  return 0;
}
