// Graphics documents: pages drawn through a gfx PDF context in device units.
// A document for a destination keeps its PDF in a temporary file that
// finishing submits as one PDF job and then deletes; a document for a file
// writes the file itself. The table owns the contexts and the temporary files:
// cancel or reset deletes both, so an abandoned document leaves nothing behind
// but a partly written target file is deleted too.
#include <cups/cups.h>

#include <array>
#include <cstdio>

#include "platform/fs/file_system.h"
#include "platform/print/print.h"
#include "platform/print/cups_library.h"
#include "platform/print/print_internal.h"
#include "platform/text/encoding.h"

namespace {

constexpr std::size_t kMaxDocuments = 4;

struct GraphicsDocument {
  bool used = false;
  GfxDc dc = 0;
  bool to_destination = false;
  std::string destination;   // UTF-8 CUPS name
  std::string title;         // Windows-1252
  std::string os_path;       // the PDF file (temporary for a destination)
  std::string runtime_path;  // the same in the form platform/fs deletes by
};

std::array<GraphicsDocument, kMaxDocuments + 1> documents;  // slot 0 unused

GraphicsDocument* document_of(PrintGraphics document) {
  if (document == 0 || document > kMaxDocuments || !documents[document].used) return nullptr;
  return &documents[document];
}

PrintGraphics free_slot() {
  for (PrintGraphics i = 1; i <= kMaxDocuments; ++i)
    if (!documents[i].used) return i;
  return 0;
}

bool valid_setup(const PrintPageSetup& s) {
  return s.width > 0 && s.height > 0 && s.dpi_x > 0 && s.dpi_y > 0 && s.width <= 60000 && s.height <= 60000;
}

// Opens the PDF context of a slot on the file; file when it cannot be created.
PrintCode begin(PrintGraphics slot, GraphicsDocument&& d, const PrintPageSetup& setup, PrintGraphics* document,
                GfxDc* dc) {
  d.dc = gfx_create_pdf_device_dc(d.os_path.c_str(), setup.width, setup.height, setup.dpi_x, setup.dpi_y);
  if (!d.dc) {
    if (d.to_destination) fs_delete(d.runtime_path);
    return print_code::file;
  }
  d.used = true;
  documents[slot] = std::move(d);
  *document = slot;
  *dc = documents[slot].dc;
  return print_code::ok;
}

void drop(GraphicsDocument* d, bool delete_file) {
  if (d->dc) gfx_delete_dc(d->dc);
  if (delete_file && !d->runtime_path.empty()) fs_delete(d->runtime_path);
  *d = GraphicsDocument{};
}

}  // namespace

PrintCode print_graphics_start(std::string_view destination, std::string_view document_name,
                               const PrintPageSetup& setup, PrintGraphics* document, GfxDc* dc) {
  if (!document || !dc || !valid_setup(setup)) return print_code::invalid;
  *document = 0;
  *dc = 0;
  GraphicsDocument d;
  if (PrintCode code = print_resolve_destination(destination, &d.destination)) return code;
  PrintGraphics slot = free_slot();
  if (!slot) return print_code::busy;
  if (fs_temp_name("", "prn", &d.runtime_path) != fs_code::ok ||
      fs_map_path(d.runtime_path, &d.os_path) != fs_code::ok)
    return print_code::file;
  d.to_destination = true;
  d.title.assign(document_name);
  return begin(slot, std::move(d), setup, document, dc);
}

PrintCode print_graphics_start_file(std::string_view path, const PrintPageSetup& setup, PrintGraphics* document,
                                    GfxDc* dc) {
  if (!document || !dc || !valid_setup(setup) || path.empty()) return print_code::invalid;
  *document = 0;
  *dc = 0;
  PrintGraphics slot = free_slot();
  if (!slot) return print_code::busy;
  GraphicsDocument d;
  d.runtime_path.assign(path);
  if (fs_map_path(d.runtime_path, &d.os_path) != fs_code::ok) return print_code::file;
  return begin(slot, std::move(d), setup, document, dc);
}

PrintCode print_graphics_next_page(PrintGraphics document) {
  GraphicsDocument* d = document_of(document);
  if (!d) return print_code::invalid;
  return gfx_pdf_next_page(d->dc) ? print_code::ok : print_code::file;
}

PrintCode print_graphics_finish(PrintGraphics document) {
  GraphicsDocument* d = document_of(document);
  if (!d) return print_code::invalid;
  gfx_delete_dc(d->dc);  // finishes the PDF file
  d->dc = 0;
  std::uint64_t size = 0;
  if (fs_size(d->runtime_path, &size) != fs_code::ok || size == 0) {
    drop(d, true);
    return print_code::file;
  }
  PrintCode code = print_code::ok;
  if (d->to_destination) code = print_submit_file(d->destination, d->title, d->runtime_path, CUPS_FORMAT_PDF);
  drop(d, d->to_destination);
  return code;
}

void print_graphics_cancel(PrintGraphics document) {
  if (GraphicsDocument* d = document_of(document)) drop(d, true);
}

void print_graphics_reset() {
  for (PrintGraphics i = 1; i <= kMaxDocuments; ++i)
    if (documents[i].used) drop(&documents[i], true);
}

PrintCode print_submit_file(const std::string& utf8_destination, std::string_view document_name,
                            const std::string& path, const char* format) {
  if (!cups_library()) return print_code::refused;  // no printing library: nothing can be printed
  FILE* in = nullptr;
  if (fs_open_stream(path, "rb", &in) != fs_code::ok) return print_code::file;
  http_t* http = cups_library()->httpConnect2(cups_library()->cupsServer(), cups_library()->ippPort(), nullptr, AF_UNSPEC, cups_library()->cupsEncryption(), 1, 10000, nullptr);
  if (!http) {
    std::fclose(in);
    return print_code::refused;
  }
  std::string title = text_cp1252_to_utf8_string(document_name);
  if (title.empty()) title = "document";
  PrintCode code = print_code::ok;
  int id = cups_library()->cupsCreateJob(http, utf8_destination.c_str(), title.c_str(), 0, nullptr);
  if (id <= 0) {
    code = print_code::refused;
  } else if (cups_library()->cupsStartDocument(http, utf8_destination.c_str(), id, title.c_str(), format, 1) != HTTP_STATUS_CONTINUE) {
    code = print_code::refused;
  } else {
    char buffer[65536];
    std::size_t n;
    while (code == print_code::ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
      if (cups_library()->cupsWriteRequestData(http, buffer, n) != HTTP_STATUS_CONTINUE) code = print_code::io;
    if (code == print_code::ok && std::ferror(in)) code = print_code::file;
    if (code == print_code::ok && cups_library()->cupsFinishDocument(http, utf8_destination.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
      code = print_code::refused;
  }
  std::fclose(in);
  cups_library()->httpClose(http);
  if (code != print_code::ok && id > 0) cups_library()->cupsCancelJob2(CUPS_HTTP_DEFAULT, utf8_destination.c_str(), id, 0);
  return code;
}
