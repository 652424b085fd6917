#pragma once
// platform/print: the print spooler, on CUPS.
//
// Destinations are the CUPS destinations the client library sees (the server
// of CUPS_SERVER, or the system's). Raw jobs carry our bytes unchanged (the raw
// format): ESC/POS tickets and the cash-drawer code. A graphics document is a
// PDF drawn through a gfx context in the device units of its page (the
// destination's resolution and paper size, A4 at 600 dpi when CUPS gives
// none); finishing it submits the PDF as a PDF job, or keeps it as a file.
// Printer ports "LPTn" go to a destination or a device file.
//
// Jobs and documents are small integer handles (0 = none). Texts are
// Windows-1252 bytes; names are converted to UTF-8 for CUPS.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx.h"

using PrintCode = std::uint16_t;

namespace print_code {
constexpr PrintCode ok = 0;
constexpr PrintCode no_default = 1;   // there is no default destination
constexpr PrintCode not_found = 2;    // no destination of that name
constexpr PrintCode refused = 3;      // the server refused the job or cannot be reached
constexpr PrintCode io = 4;           // the job's data could not be sent
constexpr PrintCode invalid = 5;      // bad argument or unknown handle
constexpr PrintCode file = 6;         // the PDF file cannot be created or read
constexpr PrintCode busy = 7;         // too many jobs or documents open
}  // namespace print_code

// Short English text of a code, for logs and tests.
const char* print_code_text(PrintCode code);

// --- destinations --------------------------------------------------------------
// The names of every destination, sorted as CUPS gives them. refused when the server cannot be asked.
PrintCode print_list_destinations(std::vector<std::string>* names);
// The default destination's name. no_default when there is none.
PrintCode print_default_destination(std::string* name);
// True when a destination of that name exists (case as CUPS compares).
bool print_destination_exists(std::string_view name);

// --- raw jobs ------------------------------------------------------------------
using PrintJob = std::uint16_t;
// Starts a raw job named document_name on a destination (empty: the default one).
// Codes: no_default, not_found, refused, busy.
PrintCode print_raw_start(std::string_view destination, std::string_view document_name, PrintJob* job);
// Sends bytes of the job. io when they could not be sent (the job is then cancelled at finish).
PrintCode print_raw_write(PrintJob job, const char* bytes, std::size_t length);
// Ends the document and hands the job to the printer; the handle is freed whatever the result.
// Codes: io, refused, invalid.
PrintCode print_raw_finish(PrintJob job);
// Cancels a job not yet finished and frees the handle.
void print_raw_cancel(PrintJob job);

// --- printer ports ---------------------------------------------------------------
struct PrintPortRoute {
  bool destination;  // true: a CUPS destination (raw jobs); false: a device file
  std::string name;  // the destination, or the device file's path
};
// Where the printer port "LPTn" (n from 1) goes. value is the text of its variable LPTn$ (empty
// when unset): a value naming a destination is that destination, any other value a device file
// (such as /dev/usb/lp0); without a value the port's own device /dev/lp(n-1). invalid for a name
// that is not "LPT" and a number from 1 to 9, in any case.
PrintCode print_port_route(std::string_view port, std::string_view value, PrintPortRoute* route);

// --- graphics documents ------------------------------------------------------------
struct PrintPageSetup {
  std::int32_t width, height;  // the page in device units
  std::int32_t dpi_x, dpi_y;   // device units per inch
};
// The page of a destination (empty: the default one): its default media and resolution from CUPS,
// A4 and 600 dpi for what CUPS does not give. Codes: no_default, not_found (setup then holds A4 at
// 600 dpi).
PrintCode print_page_setup(std::string_view destination, PrintPageSetup* setup);
// The page used when no destination gives one: A4 at 600 dpi (4960 x 7016 units).
PrintPageSetup print_default_page();

using PrintGraphics = std::uint16_t;
// Starts a graphics document for a destination (empty: the default one): *dc draws the first page in
// the device units of setup; the pages are kept in a temporary PDF file until the document is
// finished. Codes: no_default, not_found, file, busy.
PrintCode print_graphics_start(std::string_view destination, std::string_view document_name,
                               const PrintPageSetup& setup, PrintGraphics* document, GfxDc* dc);
// Starts a graphics document saved as the PDF file path (the runtime's path form, mapped by
// platform/fs; an existing file is replaced when the document is finished). Codes: file, busy.
PrintCode print_graphics_start_file(std::string_view path, const PrintPageSetup& setup,
                                    PrintGraphics* document, GfxDc* dc);
// Ends the current page and starts the next one on the same context. Codes: invalid, file.
PrintCode print_graphics_next_page(PrintGraphics document);
// Ends the last page, closes the PDF and submits it to the destination as a PDF job (or keeps the
// file); frees the document and its context. Codes: file, refused, io, invalid.
PrintCode print_graphics_finish(PrintGraphics document);
// Throws the document away (no job, no file) and frees it and its context.
void print_graphics_cancel(PrintGraphics document);

// Frees every job and document still open (shutdown, tests).
void print_reset();
