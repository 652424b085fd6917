// Bitmaps from PNG files (through cairo) and BMP files (read here: 1, 4, 8,
// 24 and 32 bits per pixel, uncompressed, bottom-up or top-down). Every
// header field of a BMP file is checked against the file's size.
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/gfx_internal.h"

namespace {

// Builds the value from bytes, lowest first, so it works at unaligned offsets and on any host byte
// order. The bytes 36 00 00 00 (hex) give 54.
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool read_file(const char* path, std::vector<unsigned char>* out) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  unsigned char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    out->insert(out->end(), chunk, chunk + n);
    // A longer file is not refused here: reading stops at most one chunk past the limit and what
    // was read is kept.
    if (out->size() > 256u * 1024u * 1024u) break;
  }
  std::fclose(file);
  return true;
}

cairo_surface_t* decode_bmp(const std::vector<unsigned char>& data) {
  // With 54 bytes present, every fixed header field read below lies inside the data, the last one
  // ending at byte 50.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return nullptr;
  const unsigned char* d = data.data();
  std::uint32_t offset = u32(d + 10);
  std::uint32_t header = u32(d + 14);
  std::int32_t width, height;
  std::uint16_t bits;
  std::uint32_t compression = 0, colours = 0;
  std::size_t palette_at = 14 + header;
  std::size_t palette_entry = 4;
  // This short header holds 16-bit dimensions and palette entries of three bytes, without the
  // padding byte of the longer headers.
  if (header == 12) {
    width = u16(d + 18);
    height = static_cast<std::int16_t>(u16(d + 20));
    bits = u16(d + 24);
    palette_entry = 3;
  } else if (header >= 40 && header <= 124) {
    width = static_cast<std::int32_t>(u32(d + 18));
    height = static_cast<std::int32_t>(u32(d + 22));
    bits = u16(d + 28);
    compression = u32(d + 30);
    colours = u32(d + 46);
  } else {
    return nullptr;
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  // Bounding both sides first keeps the size arithmetic below from overflowing: at most 65536
  // bytes per row times 16384 rows.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  if (compression != 0 && !(compression == 3 && (bits == 32 || bits == 16))) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, which take 16 bytes.
  std::size_t row_bytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  // The offset is tested first, because the unsigned subtraction would wrap if it lay past the
  // end.
  if (offset > data.size() || row_bytes * static_cast<std::size_t>(height) > data.size() - offset) return nullptr;
  std::uint32_t palette[256] = {};
  if (bits <= 8) {
    // A count of zero means a full table. With 4 bits and a 40-byte header that is 16 entries of 4
    // bytes from byte 54, so the pixels may start at 118 at the earliest. Indices beyond a shorter
    // table find the zeroed entries and come out black.
    std::uint32_t count = colours ? colours : (1u << bits);
    if (count > 256 || palette_at + count * palette_entry > offset) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
      const unsigned char* p = d + palette_at + i * palette_entry;
      palette[i] = (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Cairo reports failure through an error surface, not a null pointer, and that surface is still
  // released.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  std::int32_t stride = cairo_image_surface_get_stride(surface);
  for (std::int32_t row = 0; row < height; ++row) {
    // The surface is filled from the top down, so a bottom-up file is read from its last row: with
    // height 10, row 0 comes from file row 9.
    const unsigned char* src = d + offset + row_bytes * static_cast<std::size_t>(top_down ? row : height - 1 - row);
    std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(pixels + row * stride);
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint32_t value;
      switch (bits) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        case 1: value = palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: value = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: value = palette[src[x]]; break;
        case 24: value = (static_cast<std::uint32_t>(src[x * 3 + 2]) << 16) | (src[x * 3 + 1] << 8) | src[x * 3]; break;
        default: value = (static_cast<std::uint32_t>(src[x * 4 + 2]) << 16) | (src[x * 4 + 1] << 8) | src[x * 4]; break;
      }
      dst[x] = value;
    }
  }
  // Cairo must be told that the pixels were written behind its back, as the flush before the loop
  // had it finish its own drawing.
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

GfxBitmap gfx_load_bitmap(const char* path) {
  if (!gfx_is_initialised() || !path) return 0;
  std::vector<unsigned char> data;
  if (!read_file(path, &data) || data.size() < 8) return 0;
  cairo_surface_t* surface = nullptr;
  static const unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(data.data(), png_signature, 8) == 0) {
    // Cairo opens the file again by its path; the bytes already read serve only to recognise the
    // format.
    surface = cairo_image_surface_create_from_png(path);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
  } else {
    surface = decode_bmp(data);
  }
  if (!surface) return 0;
  GfxBitmap bitmap = gfx_new_bitmap();
  if (!bitmap) {
    cairo_surface_destroy(surface);
    return 0;
  }
  // The record takes over the surface's only reference, which gfx_delete_bitmap later drops.
  gfx_bitmap_record(bitmap)->surface = surface;
  return bitmap;
}

void gfx_delete_bitmap(GfxBitmap bitmap) {
  GfxBitmapRecord* r = gfx_bitmap_record(bitmap);
  if (!r) return;
  cairo_surface_destroy(r->surface);
  gfx_free_bitmap_slot(bitmap);
}

GfxSize gfx_bitmap_size(GfxBitmap bitmap) {
  GfxBitmapRecord* r = gfx_bitmap_record(bitmap);
  if (!r) return GfxSize{0, 0};
  return GfxSize{cairo_image_surface_get_width(r->surface), cairo_image_surface_get_height(r->surface)};
}

void gfx_draw_bitmap(GfxDc dc, GfxBitmap bitmap, GfxRect rect) {
  GfxDcRecord* d = gfx_dc_record(dc);
  GfxBitmapRecord* b = gfx_bitmap_record(bitmap);
  if (!d || !b || gfx_rect_empty(rect)) return;
  GfxSize size = gfx_bitmap_size(bitmap);
  if (size.width <= 0 || size.height <= 0) return;
  cairo_t* cr = gfx_cairo(d);
  cairo_save(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
  cairo_translate(cr, rect.left, rect.top);
  // Scaling comes after the move, so the rectangle's corner stays in the caller's units. A bitmap
  // 100 wide drawn into 50 gets a factor of 0.5; the cast avoids integer division.
  cairo_scale(cr, static_cast<double>(rect.right - rect.left) / size.width,
              static_cast<double>(rect.bottom - rect.top) / size.height);
  cairo_set_source_surface(cr, b->surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Filtering at the border samples beyond the bitmap; repeating its edge pixels keeps the edges
  // from fading. The padded source has no end, so the clip above is what confines the paint to the
  // rectangle.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}
