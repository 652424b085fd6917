#pragma once
// The devices that are not files: raw spooler printers, serial ports and the graphics
// printer, reached through the platform's printing and serial services. Used by the output
// channels only.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct OutputChannel;

// Whether a spooler printer of that name (empty: the default printer) can be opened.
bool spooler_printer_exists(StringValue name);
// Opens the channel's device by its kind (spooler, serial, graphics printer) with the resolved
// name and the document name; the handle on success, the channel's error set otherwise.
ResultCode device_backend_open(OutputChannel* channel, StringValue resolved_name, StringValue document_name);
// Sends bytes to the channel's device; 0 or an error code.
ResultCode device_backend_write(OutputChannel* channel, const char* bytes, std::uint16_t length);
// Closes the channel's device.
void device_backend_close(OutputChannel* channel);
