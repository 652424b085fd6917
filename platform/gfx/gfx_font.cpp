// Fonts: fontconfig resolves a face request (our own configuration maps
// "Courier New" and "Lucida Console" onto Liberation Mono), cairo scales the
// face so that ascent + descent is the requested cell height and the width of
// "x" the requested average width. Resolved faces and scaled fonts are cached,
// since windows create fonts for every painting.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/gfx/gfx_internal.h"
#include "platform/text/encoding.h"

// Turns a request for a face, weight and cell size into a cairo scaled font in two cached steps:
// one picks the face through fontconfig and measures it at size 1, the other scales it to the cell
// and works out its metrics. Creating a font copies the cached record into a handle's slot with a
// cairo reference of its own, so handles outlast a flush of the cache. Lookups need the
// configuration that gfx_fonts_init builds, and the shutdown releases the cached faces before that
// configuration.
extern const char* const gfx_builtin_fonts_conf;

namespace {

struct ResolvedFace {
  cairo_font_face_t* face = nullptr;  // one reference held
  std::string family;
  double ascent = 0.8, descent = 0.2, x_advance = 0.5;  // at size 1
  bool synthetic = false;  // fontconfig asks for a made-up bold or slant (ink beyond the face's bounds)
};

using FaceKey = std::tuple<std::string, std::int32_t, bool>;
using ScaledKey = std::tuple<std::string, std::int32_t, bool, std::int32_t, std::int32_t>;

// Both maps keep their entries in place when others are added, so the pointers that resolve and
// scaled_for return hold until the map is cleared.
struct FontState {
  FcConfig* config = nullptr;
  std::map<FaceKey, ResolvedFace> faces;
  std::map<ScaledKey, GfxFontRecord> scaled;  // records hold one reference each
  GfxFont stock_fonts[3] = {0, 0, 0};
};

FontState fs;

std::string lower(const char* text) {
  std::string out;
  for (const char* p = text; p && *p; ++p) out += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
  return out;
}

int fc_weight_of(std::int32_t weight) {
  if (weight <= 0) weight = 400;
  return FcWeightFromOpenType(weight > 1000 ? 1000 : weight);
}

// Fontconfig's choice for a face, weight and slant; null face when nothing matches.
ResolvedFace* resolve(const char* face, std::int32_t weight, bool italic) {
  std::string name = face && *face ? face : "Liberation Sans";
  if (weight <= 0) weight = 400;
  FaceKey key{lower(name.c_str()), weight, italic};
  auto found = fs.faces.find(key);
  if (found != fs.faces.end()) return &found->second;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, fc_weight_of(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch needs a pattern that has been through both substitutions, the configuration's
  // rules first and then the defaults.
  FcConfigSubstitute(fs.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The nearest font is returned rather than an exact one, so the family is read back from the
  // match instead of being taken from the request.
  FcPattern* match = FcFontMatch(fs.config, pattern, &result);
  FcPatternDestroy(pattern);
  ResolvedFace resolved;
  if (match) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
      resolved.family = reinterpret_cast<const char*>(family);
    FcBool embolden = FcFalse;
    FcMatrix* matrix = nullptr;
    resolved.synthetic = (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) ||
                         FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch;
    resolved.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    // cairo reports failure through an error object, not null; turning it into null leaves callers
    // one test to make.
    if (cairo_font_face_status(resolved.face) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(resolved.face);
      resolved.face = nullptr;
    }
  }
  if (resolved.face) {
    cairo_matrix_t unit, identity;
    // Measured at size 100 with unhinted metrics and divided back, so an advance of 60 is stored
    // as 0.6 without rounding to whole pixels.
    cairo_matrix_init_scale(&unit, 100.0, 100.0);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* probe = cairo_scaled_font_create(resolved.face, &unit, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(probe, &extents);
    cairo_text_extents_t x;
    cairo_scaled_font_text_extents(probe, "x", &x);
    // Without a positive sum the defaults 0.8 and 0.2 stay, so scaled_for has a divisor above
    // zero.
    if (extents.ascent + extents.descent > 0) {
      resolved.ascent = extents.ascent / 100.0;
      resolved.descent = extents.descent / 100.0;
    }
    if (x.x_advance > 0) resolved.x_advance = x.x_advance / 100.0;
    cairo_scaled_font_destroy(probe);
  }
  // A failed lookup is stored too, with a null face, so it is not repeated; callers must test face
  // as well as the pointer. The map now owns the face's reference.
  auto inserted = fs.faces.emplace(key, resolved);
  return &inserted.first->second;
}

// The widest advance of a font and the pixels around a glyph's pen position its ink stays within:
// the face's own bounding box scaled as the font is, two pixels wider on every side for hinting and
// antialiasing. Not known for a made-up bold or slant or a face without outlines.
void font_bounds(GfxFontRecord* record, bool synthetic, double x_size, double y_size) {
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(record->scaled, &extents);
  record->max_advance = extents.max_x_advance;
  // Stays false on each early return; gfx_text_out then assumes the text may touch any pixel.
  record->ink_known = false;
  if (synthetic || cairo_scaled_font_status(record->scaled) != CAIRO_STATUS_SUCCESS) return;
  // A lock that succeeded must be matched by the unlock at the end, so nothing in between may
  // return.
  FT_Face face = cairo_ft_scaled_font_lock_face(record->scaled);
  if (!face) return;
  if ((face->face_flags & FT_FACE_FLAG_SCALABLE) && face->units_per_EM > 0 && extents.max_x_advance > 0) {
    // Font units have y upwards and pixels downwards, so yMax gives the top: with 2048 units per
    // em, y_size 16 and yMax 1900, -14.84 is floored to -15 and the margin makes it -17.
    double sx = x_size / face->units_per_EM, sy = y_size / face->units_per_EM;
    constexpr std::int32_t kMargin = 2;
    record->ink = GfxRect{static_cast<std::int32_t>(std::floor(face->bbox.xMin * sx)) - kMargin,
                          static_cast<std::int32_t>(std::floor(-face->bbox.yMax * sy)) - kMargin,
                          static_cast<std::int32_t>(std::ceil(face->bbox.xMax * sx)) + kMargin,
                          static_cast<std::int32_t>(std::ceil(-face->bbox.yMin * sy)) + kMargin};
    record->ink_known = true;
  }
  cairo_ft_scaled_font_unlock_face(record->scaled);
}

// The cached scaled font for a request (creating it); null when the face cannot be found.
GfxFontRecord* scaled_for(const GfxFontSpec& spec) {
  // Zero or negative values are replaced before the key is formed, so equivalent requests find the
  // same entry; width 0 stands for the face's natural width.
  std::int32_t height = spec.height > 0 ? spec.height : 16;
  std::int32_t width = spec.width > 0 ? spec.width : 0;
  std::int32_t weight = spec.weight > 0 ? spec.weight : 400;
  char face[33];
  std::memcpy(face, spec.face, 32);
  face[32] = 0;
  ScaledKey key{lower(face), weight, spec.italic, height, width};
  auto found = fs.scaled.find(key);
  if (found != fs.scaled.end()) return &found->second;
  ResolvedFace* resolved = resolve(face, weight, spec.italic);
  if (!resolved || !resolved->face) return nullptr;
  // With 513 entries the next new font empties the whole cache. Pointers returned earlier end
  // here, while handles keep their fonts by their own references; resolved points into the other
  // map and stays valid.
  if (fs.scaled.size() > 512) {
    for (auto& entry : fs.scaled) cairo_scaled_font_destroy(entry.second.scaled);
    fs.scaled.clear();
  }
  // For ascent 0.9, descent 0.35, x advance 0.5, height 20 and width 10: size is 20 / 1.25 = 16,
  // the natural width 8 and the stretch 1.25, so the matrix scales x by 20 and y by 16.
  double size = height / (resolved->ascent + resolved->descent);
  double natural = resolved->x_advance * size;
  double stretch = width > 0 && natural > 0 ? width / natural : 1.0;
  cairo_matrix_t matrix, identity;
  cairo_matrix_init(&matrix, size * stretch, 0, 0, size, 0, 0);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  GfxFontRecord record;
  record.used = true;
  record.scaled = cairo_scaled_font_create(resolved->face, &matrix, &identity, options);
  cairo_font_options_destroy(options);
  record.family = resolved->family;
  GfxTextMetrics& m = record.metrics;
  m.height = height;
  // Ascent is rounded and descent takes the rest, so the two add up to height exactly: 14.4 of 20
  // gives 14 and 6.
  m.ascent = static_cast<std::int32_t>(std::lround(resolved->ascent * size));
  if (m.ascent > height) m.ascent = height;
  m.descent = height - m.ascent;
  m.average_width = width > 0 ? width : static_cast<std::int32_t>(std::lround(natural));
  cairo_text_extents_t w;
  cairo_scaled_font_text_extents(record.scaled, "W", &w);
  m.max_width = static_cast<std::int32_t>(std::lround(w.x_advance));
  m.weight = weight;
  font_bounds(&record, resolved->synthetic, size * stretch, size);
  auto inserted = fs.scaled.emplace(key, record);
  return &inserted.first->second;
}

}  // namespace

bool gfx_fonts_init(const char* config_path) {
  FcConfig* config = FcConfigCreate();
  if (!config) return false;
  FcBool loaded = config_path
                      ? FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(config_path), FcTrue)
                      : FcConfigParseAndLoadFromMemory(
                            config, reinterpret_cast<const FcChar8*>(gfx_builtin_fonts_conf), FcTrue);
  // fs.config is set only after loading and scanning both succeed, so a failed start leaves it as
  // it was and may be tried again.
  if (!loaded || !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return false;
  }
  FcConfigSetCurrent(config);  // cairo's own lookups use it too
  fs.config = config;
  return true;
}

void gfx_fonts_shutdown() {
  // The caches go first, as their faces came from fontconfig patterns, and FcFini last, once
  // nothing here uses fontconfig.
  gfx_font_cache_clear();
  if (fs.config) {
    FcConfigDestroy(fs.config);
    fs.config = nullptr;
  }
  FcFini();
}

void gfx_font_cache_clear() {
  for (auto& entry : fs.scaled) cairo_scaled_font_destroy(entry.second.scaled);
  fs.scaled.clear();
  for (auto& entry : fs.faces)
    if (entry.second.face) cairo_font_face_destroy(entry.second.face);
  fs.faces.clear();
  // Only forgets the handles: their slots belong to the font table, which gfx_shutdown empties
  // before it calls this.
  for (GfxFont& f : fs.stock_fonts) f = 0;
}

GfxFontSpec gfx_font_spec(std::int32_t height, std::int32_t width, std::int32_t weight, const char* face) {
  GfxFontSpec spec{};
  spec.height = height;
  spec.width = width;
  spec.weight = weight;
  if (face) {
    std::size_t n = std::strlen(face);
    // A name that does not fit with its terminator is dropped whole, leaving face empty, and
    // resolve then asks for Liberation Sans.
    if (n < sizeof spec.face) std::memcpy(spec.face, face, n + 1);
  }
  return spec;
}

GfxFont gfx_create_font(const GfxFontSpec& spec) {
  if (!gfx_is_initialised()) return 0;
  GfxFontRecord* cached = scaled_for(spec);
  if (!cached) return 0;
  GfxFont font = gfx_new_font();
  if (!font) return 0;
  GfxFontRecord* record = gfx_font_record(font);
  *record = *cached;
  // The handle's own reference beside the cache's; gfx_delete_font gives it back.
  cairo_scaled_font_reference(record->scaled);
  return font;
}

void gfx_delete_font(GfxFont font) {
  GfxFontRecord* record = gfx_font_record(font);
  if (!record || record->stock) return;
  cairo_scaled_font_destroy(record->scaled);
  gfx_free_font_slot(font);
}

GfxFont gfx_stock_font(std::uint16_t which) {
  int slot = which == stock::oem_fixed_font ? 0 : which == stock::system_font ? 1 : which == stock::default_gui_font ? 2 : -1;
  if (slot < 0 || !gfx_is_initialised()) return 0;
  // Made on first use and kept; a failure leaves 0 here, so the next call tries again.
  if (!fs.stock_fonts[slot]) {
    GfxFontSpec spec = slot == 0 ? gfx_font_spec(16, 8, 400, "Liberation Mono")
                       : slot == 1 ? gfx_font_spec(16, 0, 700, "Liberation Sans")
                                   : gfx_font_spec(15, 0, 400, "Liberation Sans");
    GfxFont font = gfx_create_font(spec);
    if (!font) return 0;
    // Makes gfx_delete_font ignore the handle and gfx_live_objects leave it out.
    gfx_font_record(font)->stock = true;
    fs.stock_fonts[slot] = font;
  }
  return fs.stock_fonts[slot];
}

GfxFontRecord* gfx_dc_font(GfxDcRecord* dc) {
  GfxFontRecord* record = dc ? gfx_font_record(dc->state.font) : nullptr;
  // The fallback may create the system font and so move the font records; take this pointer afresh
  // after anything that can create a font.
  return record ? record : gfx_font_record(gfx_stock_font(stock::system_font));
}

std::int32_t gfx_resolve_face(const char* face, std::int32_t weight, char* buffer, std::int32_t capacity) {
  if (!gfx_is_initialised() || capacity <= 0) return 0;
  ResolvedFace* resolved = resolve(face, weight, false);
  std::string family = resolved && resolved->face ? resolved->family : std::string();
  std::int32_t n = static_cast<std::int32_t>(family.size());
  // One byte is kept for the terminator: capacity 10 takes at most 9 bytes of the family, and the
  // returned length leaves the zero out.
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(buffer, family.data(), static_cast<std::size_t>(n));
  buffer[n] = 0;
  return n;
}

std::int32_t gfx_font_family(GfxFont font, char* buffer, std::int32_t capacity) {
  GfxFontRecord* record = gfx_font_record(font);
  if (!record || capacity <= 0) return 0;
  std::int32_t n = static_cast<std::int32_t>(record->family.size());
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(buffer, record->family.data(), static_cast<std::size_t>(n));
  buffer[n] = 0;
  return n;
}

GfxTextMetrics gfx_font_metrics(GfxFont font) {
  GfxFontRecord* record = gfx_font_record(font);
  if (!record) record = gfx_font_record(gfx_stock_font(stock::system_font));
  return record ? record->metrics : GfxTextMetrics{};
}

GfxSize gfx_font_text_extent(GfxFont font, const char* text, std::int32_t length) {
  GfxFontRecord* record = gfx_font_record(font);
  if (!record) record = gfx_font_record(gfx_stock_font(stock::system_font));
  if (!record || length <= 0) return GfxSize{0, record ? record->metrics.height : 0};
  std::string utf8 = gfx_utf8(text, length);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(record->scaled, utf8.c_str(), &extents);
  return GfxSize{static_cast<std::int32_t>(std::lround(extents.x_advance)), record->metrics.height};
}

std::string gfx_utf8(const char* text, std::int32_t length) {
  if (!text || length <= 0) return std::string();
  // The length counts Windows-1252 bytes and the result can be longer: 0x80, the euro sign,
  // becomes three bytes.
  return text_cp1252_to_utf8_string(std::string_view(text, static_cast<std::size_t>(length)));
}

std::int32_t gfx_utf8_from_1252(const char* text, std::int32_t length, char* buffer, std::int32_t capacity) {
  if (capacity <= 0) return 0;
  // One byte of capacity is held back for the zero written at buffer[n].
  std::size_t n = text && length > 0 ? text_cp1252_to_utf8(text, static_cast<std::size_t>(length), buffer,
                                                          static_cast<std::size_t>(capacity - 1))
                                     : 0;
  buffer[n] = 0;
  return static_cast<std::int32_t>(n);
}
