// Destinations as the CUPS client library sees them: the list, the default
// one, and whether a name is one of them. Nothing is cached: every call asks
// the server, so a queue added or removed is seen at once.
#include <cups/cups.h>

#include "platform/print/print.h"
#include "platform/print/cups_library.h"
#include "platform/print/print_internal.h"
#include "platform/text/encoding.h"

const char* print_code_text(PrintCode code) {
  switch (code) {
    case print_code::ok: return "ok";
    case print_code::no_default: return "no default destination";
    case print_code::not_found: return "no such destination";
    case print_code::refused: return "the print server refused or cannot be reached";
    case print_code::io: return "the job's data could not be sent";
    case print_code::invalid: return "invalid argument";
    case print_code::file: return "the PDF file cannot be made";
    case print_code::busy: return "too many jobs open";
    default: return "unknown";
  }
}

PrintCode print_list_destinations(std::vector<std::string>* names) {
  if (!cups_library()) return print_code::refused;  // no printing library: nothing can be printed
  if (!names) return print_code::invalid;
  names->clear();
  cups_dest_t* dests = nullptr;
  int count = cups_library()->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  if (count <= 0 && cups_library()->cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cups_library()->cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
    return print_code::refused;
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance) continue;  // instances share their queue's name
    names->push_back(text_utf8_to_cp1252_string(dests[i].name, '?'));
  }
  cups_library()->cupsFreeDests(count, dests);
  return print_code::ok;
}

PrintCode print_default_destination(std::string* name) {
  if (!cups_library()) return print_code::refused;  // no printing library: nothing can be printed
  if (!name) return print_code::invalid;
  name->clear();
  cups_dest_t* dest = cups_library()->cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!dest) return print_code::no_default;
  *name = text_utf8_to_cp1252_string(dest->name, '?');
  cups_library()->cupsFreeDests(1, dest);
  return print_code::ok;
}

bool print_destination_exists(std::string_view name) {
  if (!cups_library()) return false;  // no printing library: nothing can be printed
  if (name.empty() || name.find('\0') != std::string_view::npos || name.size() > 1023) return false;
  std::string utf8 = text_cp1252_to_utf8_string(name);
  cups_dest_t* dest = cups_library()->cupsGetNamedDest(CUPS_HTTP_DEFAULT, utf8.c_str(), nullptr);
  if (!dest) return false;
  cups_library()->cupsFreeDests(1, dest);
  return true;
}

PrintCode print_resolve_destination(std::string_view destination, std::string* utf8_name) {
  if (!cups_library()) return print_code::refused;  // no printing library: nothing can be printed
  if (destination.find('\0') != std::string_view::npos || destination.size() > 1023) return print_code::invalid;
  std::string wanted = text_cp1252_to_utf8_string(destination);
  cups_dest_t* dest = cups_library()->cupsGetNamedDest(CUPS_HTTP_DEFAULT, wanted.empty() ? nullptr : wanted.c_str(), nullptr);
  if (!dest) return wanted.empty() ? print_code::no_default : print_code::not_found;
  *utf8_name = dest->name;
  cups_library()->cupsFreeDests(1, dest);
  return print_code::ok;
}
