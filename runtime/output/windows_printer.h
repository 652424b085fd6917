#pragma once
// The graphics printer "WINPRN": one document at a time for the whole process,
// printed on a destination chosen in the printer choice dialog, drawn page by
// page in the destination's device units with the fixed-pitch font "Lucida
// Console". Control characters at the start of a line change the font. The
// dialog's last entry, "PDF" (message 0150), saves the pages as a PDF file in
// the document folder instead, named after the document and the time, and
// tells the user where (message 0151).
#include <cstdint>

#include "runtime/core/string_value.h"

// Shows the printer choice dialog and starts the document named document_name: 0; 122 when the
// dialog was cancelled; 172 (DEVICEIOERROR) when the document does not start (no destination, the
// PDF cannot be made).
ResultCode open_windows_printer(StringValue device_string, StringValue document_name);
// Draws text (lines separated by CR LF): 0, or 172 when no document is open or drawing fails.
ResultCode write_windows_printer(StringValue text);
// Ends the page and the document (submits it, or saves the PDF file and tells where); 0 or 172.
ResultCode close_windows_printer();
// Throws away an open document (runtime shutdown, tests).
void windows_printer_reset();

// The page arithmetic of a page of width x height device units (integer, truncating).
struct WindowsPrinterMetrics {
  std::int32_t character_size;  // default size s
  std::int32_t font_height;
  std::int32_t lines_per_page;
  std::int32_t line_height;
  std::int32_t top;             // y of the first line of a page
  std::int32_t left;            // x of the left margin
  std::int32_t full;            // a page is full when y reaches this
};
WindowsPrinterMetrics windows_printer_metrics(std::int32_t width, std::int32_t height);
