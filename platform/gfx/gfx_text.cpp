// Text output and measurement with the font selected into a context.
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_internal.h"

namespace {

double advance(GfxFontRecord* font, std::string_view text) {
  if (!font || text.empty()) return 0;
  std::string utf8 = gfx_utf8(text.data(), static_cast<std::int32_t>(text.size()));
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(font->scaled, utf8.c_str(), &extents);
  return extents.x_advance;
}

// Lines of a text: split at "\n" (a "\r" before it is dropped); with a width, words wrap to it.
std::vector<std::string_view> split_lines(GfxFontRecord* font, std::string_view text, double wrap_width) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (wrap_width > 0) {
      while (!line.empty() && advance(font, line) > wrap_width) {
        std::size_t cut = line.size();
        // The longest run of whole words that fits; a single long word is cut where it stops fitting.
        std::size_t best = 0;
        for (std::size_t i = 1; i < line.size(); ++i)
          if (line[i] == ' ' && advance(font, line.substr(0, i)) <= wrap_width) best = i;
        if (best == 0) {
          cut = 1;
          while (cut < line.size() && advance(font, line.substr(0, cut + 1)) <= wrap_width) ++cut;
          lines.push_back(line.substr(0, cut));
          line.remove_prefix(cut);
        } else {
          lines.push_back(line.substr(0, best));
          line.remove_prefix(best + 1);
        }
      }
    }
    lines.push_back(line);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

void gfx_text_out(GfxDc dc, std::int32_t x, std::int32_t y, const char* text, std::int32_t length) {
  GfxDcRecord* r = gfx_dc_record(dc);
  GfxFontRecord* font = gfx_dc_font(r);
  if (!r || !font || !text || length <= 0) return;
  // A caption's UTF-8 on the stack (a Windows-1252 byte is at most three UTF-8 bytes); a longer
  // text on the heap.
  char small[256];
  std::string large;
  const char* utf8 = small;
  if (length <= (static_cast<std::int32_t>(sizeof small) - 1) / 3) {
    gfx_utf8_from_1252(text, length, small, static_cast<std::int32_t>(sizeof small));
  } else {
    large = gfx_utf8(text, length);
    utf8 = large.c_str();
  }
  // On a pixel-exact image the text is laid straight in its pixels, as the strokes are (cairo need
  // not carry each glyph through a move); a clip holding every pixel the text can touch (by its
  // font's bounds of ink and its widest advance) need not be given to cairo.
  cairo_t* cr = nullptr;
  if (r->pixel_exact) {
    x += r->origin_x;
    y += r->origin_y;
    GfxRect bounds{0, 0, 0, 0};
    if (font->ink_known) {
      std::int32_t baseline = y + font->metrics.ascent;
      std::int32_t widest = static_cast<std::int32_t>(std::ceil(length * font->max_advance)) + 1;
      bounds = GfxRect{x + std::min(font->ink.left, 0), std::min(baseline + font->ink.top, y),
                       x + widest + std::max(font->ink.right, 0), std::max(baseline + font->ink.bottom, y + font->metrics.height)};
    } else {
      bounds = GfxRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};  // not known: all of the image
    }
    cr = gfx_cairo_pixels(r, bounds);
  } else {
    cr = gfx_cairo(r);
  }
  cairo_set_scaled_font(cr, font->scaled);
  if (r->state.back_mode == bk::opaque) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8, &extents);
    gfx_source_colour(cr, r->state.back);
    cairo_rectangle(cr, x, y, std::ceil(extents.x_advance), font->metrics.height);
    cairo_fill(cr);
  }
  gfx_source_colour(cr, r->state.text);
  cairo_move_to(cr, x, y + font->metrics.ascent);
  cairo_show_text(cr, utf8);
  cairo_new_path(cr);
}

std::int32_t gfx_draw_text(GfxDc dc, const char* text, std::int32_t length, GfxRect* rect, std::uint32_t flags) {
  GfxDcRecord* r = gfx_dc_record(dc);
  GfxFontRecord* font = gfx_dc_font(r);
  if (!r || !font || !rect) return 0;
  std::string_view all = text && length > 0 ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view();
  double width = rect->right - rect->left;
  std::vector<std::string_view> lines;
  std::string joined;  // a single-line text with its line breaks made blanks
  if (flags & dt::single_line) {
    joined.clear();
    for (char c : all) joined += (c == '\r' || c == '\n') ? ' ' : c;
    lines.push_back(joined);
  } else {
    lines = split_lines(font, all, (flags & dt::word_break) ? width : 0);
  }
  std::int32_t line_height = font->metrics.height;
  std::int32_t total = static_cast<std::int32_t>(lines.size()) * line_height;
  if (flags & dt::calc_rect) {
    double widest = 0;
    for (std::string_view line : lines) widest = std::max(widest, advance(font, line));
    rect->right = rect->left + static_cast<std::int32_t>(std::ceil(widest));
    rect->bottom = rect->top + total;
    return total;
  }
  std::int32_t y = rect->top;
  if (flags & dt::vcenter) y = rect->top + (rect->bottom - rect->top - total) / 2;
  else if (flags & dt::bottom) y = rect->bottom - total;
  // The lines are clipped to the rectangle in a saved cairo state; what the context's record says of
  // cairo's clip and space is put back with it.
  cairo_t* cr = gfx_cairo(r);
  GfxSavedState kept = r->state;
  cairo_save(cr);
  if (!(flags & dt::no_clip)) {
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cr);
  }
  for (std::string_view line : lines) {
    double w = advance(font, line);
    std::int32_t x = rect->left;
    if (flags & dt::center) x = rect->left + static_cast<std::int32_t>(std::lround((width - w) / 2));
    else if (flags & dt::right) x = rect->right - static_cast<std::int32_t>(std::ceil(w));
    gfx_text_out(dc, x, y, line.data(), static_cast<std::int32_t>(line.size()));
    y += line_height;
  }
  cairo_restore(cr);
  r->state.clip_set = kept.clip_set;
  r->state.in_pixels = kept.in_pixels;
  return total;
}

GfxSize gfx_text_extent(GfxDc dc, const char* text, std::int32_t length) {
  GfxDcRecord* r = gfx_dc_record(dc);
  GfxFontRecord* font = gfx_dc_font(r);
  if (!font) return GfxSize{0, 0};
  double w = text && length > 0 ? advance(font, std::string_view(text, static_cast<std::size_t>(length))) : 0;
  return GfxSize{static_cast<std::int32_t>(std::lround(w)), font->metrics.height};
}

GfxTextMetrics gfx_text_metrics(GfxDc dc) {
  GfxFontRecord* font = gfx_dc_font(gfx_dc_record(dc));
  return font ? font->metrics : GfxTextMetrics{};
}
