// Repainting a full 1920 x 1080 screen of 60 owner-drawn buttons (the till's way of painting its
// pads: rounded rectangles in the button's colour, captions in a font that fits), time per frame.
// Also the time of the layout and creation of such a pad. The floor beside it paints the same pad
// with plain cairo calls on an image surface of the screen's size, no window layer between: the
// window's background, each rounded rectangle filled and outlined, each caption in the window
// layer's own fitted font at its place. Everything a fixed pad allows is worked out once before
// (the fonts, the caption positions), and the floor's picture is checked against the screen's,
// pixel for pixel (the same_pixels counter). A second floor row also copies that image onto a
// separate screen image of the same size each frame, as a window system keeping each window's own
// image must (ours draws a whole-screen window straight on the screen). The summary at the end gives
// the repaint's ratio to both (medians when repeated; --benchmark_enable_random_interleaving=true
// runs the rows interleaved).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "platform/display/display.h"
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

// The floor's picture of the pad: what each button draws, worked out once at set-up (a program drawing a
// fixed pad with plain cairo would lay it out once too). The fonts are the window layer's own choice
// (the same face from fontconfig, the same scale, hinting and antialiasing), so that the floor draws
// the very same pixels; the benchmark checks that it does.
struct FloorButton {
  double x, y, w, h;  // the button's face in the screen image
  GfxColour fill;
  std::string caption;  // UTF-8
  cairo_scaled_font_t* font = nullptr;
  double text_x = 0, baseline = 0;
};

struct FloorFont {
  std::int32_t height, width;
  cairo_scaled_font_t* scaled;
  std::int32_t ascent;
};

struct FloorPad {
  GfxRect client{0, 0, 0, 0};  // the pad window's client area in the screen image
  GfxColour background = 0, frame = 0, text = 0;
  std::vector<FloorButton> buttons;
  std::vector<FloorFont> fonts;
  cairo_font_face_t* face = nullptr;
  double ascent = 0.8, descent = 0.2, x_advance = 0.5;  // of the face at size 1

  bool resolve_face() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Courier New"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(400));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    cairo_matrix_t unit, identity;
    cairo_matrix_init_scale(&unit, 100.0, 100.0);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* probe = cairo_scaled_font_create(face, &unit, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(probe, &extents);
    cairo_text_extents_t x;
    cairo_scaled_font_text_extents(probe, "x", &x);
    ascent = extents.ascent / 100.0;
    descent = extents.descent / 100.0;
    x_advance = x.x_advance / 100.0;
    cairo_scaled_font_destroy(probe);
    return true;
  }

  const FloorFont& font_for(std::int32_t height, std::int32_t width) {
    for (const FloorFont& f : fonts)
      if (f.height == height && f.width == width) return f;
    double size = height / (ascent + descent);
    cairo_matrix_t matrix, identity;
    double stretch = width > 0 && x_advance > 0 ? width / (x_advance * size) : 1.0;
    cairo_matrix_init(&matrix, size * stretch, 0, 0, size, 0, 0);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    std::int32_t up = static_cast<std::int32_t>(std::lround(ascent * size));
    fonts.push_back(FloorFont{height, width, scaled, std::min(up, height)});
    return fonts.back();
  }

  // Lays the floor out from the built pad (its window still open).
  bool build(WindowHandle window) {
    if (!resolve_face()) return false;
    fonts.reserve(64);
    background = ui_system_colour(syscolour::button_face);
    frame = ui_system_colour(syscolour::window_frame);
    text = ui_system_colour(syscolour::button_text);
    GfxRect area = ui_get_client_rect(window);
    GfxPoint origin = ui_client_to_screen(window, GfxPoint{0, 0});
    client = GfxRect{origin.x, origin.y, origin.x + area.right, origin.y + area.bottom};
    for (std::uint16_t id = 3650; WindowHandle b = ui_get_item(window, id); ++id) {
      GfxRect r = ui_get_client_rect(b);
      GfxPoint at = ui_client_to_screen(b, GfxPoint{0, 0});
      char text_1252[128], utf8[512];
      std::int32_t length = ui_get_text(b, text_1252, sizeof text_1252);
      FloorButton button{static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(r.right),
                         static_cast<double>(r.bottom),
                         register_control_colour(window, id, -1) == 9 ? gfx_rgb(0xFF, 0xE0, 0xE0) : gfx_rgb(0xE0, 0xFF, 0xE0),
                         std::string(utf8, static_cast<std::size_t>(gfx_utf8_from_1252(text_1252, length, utf8, sizeof utf8)))};
      if (length > 0) {
        std::int32_t height = 0, width = 0;
        fit_caption_font(text_1252, length, r.right, &height, &width);
        // The window layer's font for a cell: 3 pixels less high, a sixteenth narrower.
        height = std::max(height - 3, 1);
        width = width > 0 ? std::max(width - std::max(width / 16, 1), 0) : 0;
        const FloorFont& font = font_for(height, width);
        cairo_text_extents_t extents;
        cairo_scaled_font_text_extents(font.scaled, button.caption.c_str(), &extents);
        std::int32_t advance = static_cast<std::int32_t>(std::lround(extents.x_advance));
        button.font = font.scaled;
        button.text_x = at.x + (r.right - advance) / 2;
        button.baseline = at.y + (r.bottom / 2 - height / 2) + font.ascent;
      }
      buttons.push_back(button);
    }
    return true;
  }

  void release() {
    for (FloorFont& f : fonts) cairo_scaled_font_destroy(f.scaled);
    fonts.clear();
    if (face) cairo_font_face_destroy(face);
    face = nullptr;
  }
};

void set_colour(cairo_t* cr, GfxColour colour) {
  cairo_set_source_rgb(cr, gfx_red(colour) / 255.0, gfx_green(colour) / 255.0, gfx_blue(colour) / 255.0);
}

// The button's outline half a pixel inside its face (a one-pixel line on whole pixels), corners of radius 2.5.
void rounded_rectangle(cairo_t* cr, const FloorButton& b) {
  double x = b.x + 0.5, y = b.y + 0.5, w = b.w - 1, h = b.h - 1, r = std::min(2.5, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void paint_floor(cairo_t* cr, const FloorPad& pad) {
  set_colour(cr, pad.background);
  cairo_rectangle(cr, pad.client.left, pad.client.top, pad.client.right - pad.client.left, pad.client.bottom - pad.client.top);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  for (const FloorButton& b : pad.buttons) {
    rounded_rectangle(cr, b);
    set_colour(cr, b.fill);
    cairo_fill_preserve(cr);
    set_colour(cr, pad.frame);
    cairo_stroke(cr);
    if (!b.font) continue;
    cairo_set_scaled_font(cr, b.font);
    set_colour(cr, pad.text);
    cairo_move_to(cr, b.text_x, b.baseline);
    cairo_show_text(cr, b.caption.c_str());
  }
}

// Whether the floor's image shows, in the pad window's client area, exactly the pixels of the screen.
bool same_pixels(cairo_surface_t* surface, const FloorPad& pad) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::int32_t stride = cairo_image_surface_get_stride(surface);
  const auto* screen = reinterpret_cast<const unsigned char*>(display_pixels());
  if (!screen || stride != display_stride()) return false;
  for (std::int32_t y = pad.client.top; y < pad.client.bottom; ++y)
    for (std::int32_t x = pad.client.left; x < pad.client.right; ++x) {
      std::uint32_t a, b;
      std::memcpy(&a, data + y * stride + x * 4, 4);
      std::memcpy(&b, screen + y * stride + x * 4, 4);
      if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) return false;
    }
  return true;
}

bool& floor_matches() {
  static bool matches = false;
  return matches;
}

void plain_cairo_floor(benchmark::State& state, bool copy_to_screen) {
  Screen screen;
  if (!screen.start()) {
    state.SkipWithError("the headless screen could not start");
    return;
  }
  build_button_pad(screen.window, 10, kPadAutomatic, kPadAutomatic, sv(sixty_captions()), 3650, 3);
  ui_update_window(screen.window);
  FloorPad pad;
  if (!pad.build(screen.window)) {
    pad.release();
    screen.stop();
    state.SkipWithError("the floor's face could not be found");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_t* screen_image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_t* screen_cr = cairo_create(screen_image);
  cairo_set_operator(screen_cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    paint_floor(cr, pad);
    cairo_surface_flush(surface);
    if (copy_to_screen) {
      cairo_set_source_surface(screen_cr, surface, 0, 0);
      cairo_paint(screen_cr);
      cairo_surface_flush(screen_image);
    }
  }
  floor_matches() = same_pixels(surface, pad);
  state.counters["buttons"] = static_cast<double>(pad.buttons.size());
  state.counters["same_pixels"] = floor_matches() ? 1 : 0;
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  cairo_destroy(screen_cr);
  cairo_surface_destroy(screen_image);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  pad.release();
  screen.stop();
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // CPU milliseconds per frame: the median when repeated, else the one run.
  auto found = [&reporter](const char* name) {
    const BenchCost* cost = reporter.find(name);
    return cost ? cost->cpu_time : 0.0;
  };
  double ours = found("BM_RepaintSixtyOwnerDrawnButtons"), floor = found("BM_PlainCairoSixtyButtonsFloor");
  double copied = found("BM_PlainCairoSixtyButtonsFloorCopiedToScreen");
  if (ours > 0 && floor > 0)
    std::printf("\n60-button pad at 1920x1080, CPU per frame: window layer %.3f ms; plain cairo %.3f ms (ratio %.2fx)",
                ours, floor, ours / floor);
  if (ours > 0 && copied > 0) std::printf("; plain cairo copied to a screen image %.3f ms (ratio %.2fx)", copied, ours / copied);
  if (ours > 0 && floor > 0)
    std::printf("\n%s\n", floor_matches() ? "The floor drew the very pixels of the screen."
                                          : "The floor's picture differs from the screen's: the ratio compares unlike work.");
  benchmark::Shutdown();
  return 0;
}
