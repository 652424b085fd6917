#pragma once
// Shared by the files of platform/print (internal).
#include <string>
#include <string_view>

#include "platform/print/print.h"

// The CUPS name (UTF-8) of a destination given in Windows-1252; empty: the default destination.
// Codes: no_default, not_found, invalid.
PrintCode print_resolve_destination(std::string_view destination, std::string* utf8_name);
// Sends a whole file (platform/fs path) to a destination (its CUPS name) as one job of the given
// format. Codes: file, refused, io.
PrintCode print_submit_file(const std::string& utf8_destination, std::string_view document_name,
                            const std::string& path, const char* format);
// Frees the graphics documents (print_reset).
void print_graphics_reset();
