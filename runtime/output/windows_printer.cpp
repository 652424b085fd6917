// The graphics printer: one document at a time for the whole process. It owns
// the platform graphics document, its drawing context and the font selected
// into it; the state is open exactly when the document handle is non-zero.
// Closing (or a reset) deletes the font before the document goes, so no font
// outlives its context. The pages are drawn in the destination's device units;
// y = 0 means that no page has been drawn on yet. A document saved through the
// "PDF" entry keeps its file path until it is closed, to tell the user where.
#include "runtime/output/windows_printer.h"

#include <ctime>
#include <string>
#include <string_view>

#include "platform/fs/file_system.h"
#include "platform/gfx/gfx.h"
#include "platform/print/print.h"
#include "platform/ui/ui_printer_dialog.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/message_box.h"
#include "runtime/startup/message_catalogue.h"

namespace {

constexpr std::uint16_t kOriginDevices = 21;  // "Devices"
constexpr const char* kFontFace = "Lucida Console";
// Character sizes selected by the control characters.
constexpr std::int32_t kNarrowSize = 64;
constexpr std::int32_t kWideSize = 208;
constexpr std::int32_t kNoSize = 255;

struct PrinterState {
  PrintGraphics document = 0;
  GfxDc dc = 0;
  GfxFont font = 0;
  bool underline = false;
  std::int32_t width = 0, height = 0;
  std::int32_t x = 0, y = 0;
  WindowsPrinterMetrics metrics{};
  std::string saved_path;  // the PDF file of the "PDF" entry (empty: printed)
};

PrinterState printer;

ResultCode fail(ResultCode code, std::string_view detail) {
  report_error(code, sv(detail), 0);
  return record_error(1, kOriginDevices, code, code);
}

// The text of a catalogue entry "NNNN default": the language's text, or the default when the
// language file leaves the number empty (a gap in its numbers reads as an empty text).
std::string catalogue_text(std::string_view entry) {
  StackMark mark = work_stack_mark();
  std::string text(sv_view(message_text(sv(entry))));
  work_stack_release(mark);
  return text.empty() && entry.size() > 5 ? std::string(entry.substr(5)) : text;
}

// Selects a font of the size (0 or 255: the default size) and attributes, deleting the previous one.
void select_font(std::int32_t size, bool bold, bool italic, bool underline) {
  if (size == 0 || size == kNoSize) size = printer.metrics.character_size;
  GfxFontSpec spec = gfx_font_spec((size % 256) * 3 / 4, (size / 2) % 128, bold ? 700 : 400, kFontFace);
  spec.italic = italic;
  GfxFont font = gfx_create_font(spec);
  if (!font) return;  // keep drawing with the font in use
  gfx_select_font(printer.dc, font);
  if (printer.font) gfx_delete_font(printer.font);
  printer.font = font;
  printer.underline = underline;
}

// The characters that may not appear in a file name become "_", so a document name cannot reach
// outside the document folder.
std::string file_name_part(std::string_view name) {
  std::string out;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    out.push_back(u < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ? '_' : c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && (out.front() == ' ' || out.front() == '.')) out.erase(0, 1);
  if (out.size() > 120) out.resize(120);
  return out.empty() ? std::string("document") : out;
}

// "<document folder>\<name>_<YYYYMMDD>_<HHMMSS>.pdf" ("..._2.pdf" and on when that exists); the
// document folder is the first folder of the document folder list, the current folder when it is empty.
std::string pdf_file_path(std::string_view document_name) {
  std::string folder(sv_view(env_read(env::settings, env::docpath)));
  folder = folder.substr(0, folder.find(','));
  while (!folder.empty() && folder.back() == ' ') folder.pop_back();
  while (!folder.empty() && folder.front() == ' ') folder.erase(0, 1);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S", &local);
  std::string path = folder.empty() ? std::string() : folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += file_name_part(document_name) + stamp;
  // A second document within the same second gets a number instead of replacing the first.
  std::string candidate = path + ".pdf";
  for (int n = 2; fs_exists(candidate) && n < 1000; ++n) candidate = path + "_" + std::to_string(n) + ".pdf";
  return candidate;
}

void drop_document(bool finish, ResultCode* result) {
  if (printer.font) {
    gfx_select_font(printer.dc, 0);
    gfx_delete_font(printer.font);
  }
  PrintCode code = print_code::ok;
  if (printer.document) {
    if (finish)
      code = print_graphics_finish(printer.document);
    else
      print_graphics_cancel(printer.document);
  }
  std::string saved = printer.saved_path;
  printer = PrinterState{};
  if (!finish || !result) return;
  if (code != print_code::ok) {
    *result = fail(rc::device_io, saved.empty() ? std::string_view("WINPRN") : std::string_view(saved));
    return;
  }
  if (!saved.empty()) {
    // Tell the user where the file went.
    std::string text = catalogue_text("0151 El documento se ha guardado en") + "\r\n" + saved;
    std::string caption = catalogue_text("0012 Mensaje Informativo");
    StackMark mark = work_stack_mark();
    message_box(sv(text), sv(caption), box_kind::information);
    work_stack_release(mark);
  }
}

}  // namespace

WindowsPrinterMetrics windows_printer_metrics(std::int32_t width, std::int32_t height) {
  WindowsPrinterMetrics m{};
  bool landscape = height < width;
  m.character_size = landscape ? width * 175 / 13600 : width * 175 / 8000;
  m.font_height = (m.character_size % 256) * 3 / 4;
  m.lines_per_page = landscape ? 36 : 64;
  m.line_height = (height * 92 / 100) / m.lines_per_page;
  m.top = height * 5 / 100;
  m.left = height * 4 / 100;
  m.full = height * 97 / 100;
  return m;
}

ResultCode open_windows_printer(StringValue, StringValue document_name) {
  if (printer.document) drop_document(false, nullptr);
  std::string name(sv_view(document_name));
  std::string title = catalogue_text("0152 Imprimir");
  std::string pdf_entry = catalogue_text("0150 PDF");
  std::string destination;
  message_box_install_captions();  // the dialog's OK and Cancel in the catalogue's words
  std::int32_t choice = ui_choose_printer(message_box_main_window(), title.c_str(), pdf_entry.c_str(), &destination);
  if (choice == printer_choice::cancelled) return rc::cancelled;
  PrintPageSetup page = print_default_page();
  PrintCode code;
  if (choice == printer_choice::extra) {
    printer.saved_path = pdf_file_path(name);
    code = print_graphics_start_file(printer.saved_path, page, &printer.document, &printer.dc);
  } else {
    // A destination that gives no page keeps A4 at 600 dpi.
    print_page_setup(destination, &page);
    code = print_graphics_start(destination, name, page, &printer.document, &printer.dc);
  }
  if (code != print_code::ok) {
    std::string detail = printer.saved_path.empty() ? destination : printer.saved_path;
    printer = PrinterState{};
    return fail(rc::device_io, detail);
  }
  printer.width = page.width;
  printer.height = page.height;
  printer.metrics = windows_printer_metrics(page.width, page.height);
  printer.y = 0;
  gfx_set_back_mode(printer.dc, bk::transparent);
  select_font(0, false, false, false);
  return 0;
}

ResultCode write_windows_printer(StringValue text) {
  if (!printer.document) return fail(rc::device_io, "WINPRN");
  if (string_value_code(text) != 0) return rc::device_io;
  std::string_view rest = sv_view(text);
  while (true) {
    std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    // A fresh page when none is started or this one is full.
    if (printer.y == 0 || printer.y >= printer.metrics.full) {
      if (printer.y != 0 && print_graphics_next_page(printer.document) != print_code::ok)
        return fail(rc::device_io, "WINPRN");
      printer.y = printer.metrics.top;
      printer.x = printer.metrics.left;
    }
    // The control characters in front of the line choose the font from here on.
    std::int32_t size = kNoSize;
    bool bold = false, italic = false, underline = false, found = false;
    std::size_t skip = 0;
    for (; skip < line.size(); ++skip) {
      unsigned char c = static_cast<unsigned char>(line[skip]);
      if (c == 0x0F) size = kNarrowSize;
      else if (c == 0x12 || c == 0x14) size = 0;
      else if (c == 0x0E) size = kWideSize;
      else if (c == 0x10) underline = true;
      else if (c == 0x1C) bold = true;
      else if (c == 0x1E) italic = true;
      else if (c != 0x11 && c != 0x1D && c != 0x1F) break;
      if (c != 0x11 && c != 0x1D && c != 0x1F) found = true;
    }
    if (found) select_font(size, bold, italic, underline);
    line.remove_prefix(skip);
    if (!line.empty()) {
      std::int32_t length = static_cast<std::int32_t>(line.size());
      gfx_text_out(printer.dc, printer.x, printer.y, line.data(), length);
      GfxSize drawn = gfx_text_extent(printer.dc, line.data(), length);
      if (printer.underline) {
        GfxTextMetrics tm = gfx_text_metrics(printer.dc);
        std::int32_t under = printer.y + tm.ascent + (tm.descent > 2 ? tm.descent / 2 : 1);
        gfx_set_pen(printer.dc, gfx_rgb(0, 0, 0), tm.height / 16 > 1 ? tm.height / 16 : 1);
        gfx_line(printer.dc, printer.x, under, printer.x + drawn.width, under);
      }
      printer.x += drawn.width;
    }
    if (end == std::string_view::npos) break;
    printer.y += printer.metrics.line_height;
    printer.x = printer.metrics.left;
    rest.remove_prefix(end + 2);
    if (rest.empty()) break;
  }
  return 0;
}

ResultCode close_windows_printer() {
  if (!printer.document) return 0;
  ResultCode result = 0;
  drop_document(true, &result);
  return result;
}

void windows_printer_reset() { drop_document(false, nullptr); }
