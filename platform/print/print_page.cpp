// The page of a destination in device units: the default media and the
// default resolution CUPS gives for it, A4 at 600 dpi for what it does not.
#include <cups/cups.h>

#include "platform/print/print.h"
#include "platform/print/cups_library.h"
#include "platform/print/print_internal.h"

namespace {

constexpr std::int32_t kDefaultDpi = 600;
// A4 in hundredths of a millimetre, as PWG sizes are given.
constexpr std::int32_t kA4Width = 21000, kA4Length = 29700;

std::int32_t units(std::int32_t hundredths_mm, std::int32_t dpi) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(hundredths_mm) * dpi + 1270) / 2540);
}

}  // namespace

PrintPageSetup print_default_page() {
  // The printable page a 600 dpi printer gives for A4.
  return PrintPageSetup{4960, 7016, kDefaultDpi, kDefaultDpi};
}

PrintCode print_page_setup(std::string_view destination, PrintPageSetup* setup) {
  if (!cups_library()) return print_code::refused;  // no printing library: nothing can be printed
  if (!setup) return print_code::invalid;
  *setup = print_default_page();
  std::string name;
  if (PrintCode code = print_resolve_destination(destination, &name)) return code;
  cups_dest_t* dest = cups_library()->cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (!dest) return print_code::not_found;
  cups_dinfo_t* info = cups_library()->cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  std::int32_t width = kA4Width, length = kA4Length, dpi_x = kDefaultDpi, dpi_y = kDefaultDpi;
  if (info) {
    if (ipp_attribute_t* a = cups_library()->cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
      ipp_res_t unit = IPP_RES_PER_INCH;
      int y = 0;
      int x = cups_library()->ippGetResolution(a, 0, &y, &unit);
      if (unit == IPP_RES_PER_CM) {
        x = static_cast<int>(x * 254 / 100);
        y = static_cast<int>(y * 254 / 100);
      }
      if (x >= 72 && x <= 4800 && y >= 72 && y <= 4800) {
        dpi_x = x;
        dpi_y = y;
      }
    }
    cups_size_t size;
    const char* media = cups_library()->cupsGetOption("media", dest->num_options, dest->options);
    if (!media) {
      ipp_attribute_t* a = cups_library()->cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media");
      media = a ? cups_library()->ippGetString(a, 0, nullptr) : nullptr;
    }
    if (cups_library()->cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 && size.length > 0) {
      width = size.width;
      length = size.length;
    } else if (media) {
      pwg_media_t* pwg = cups_library()->pwgMediaForPWG(media);
      if (!pwg) pwg = cups_library()->pwgMediaForLegacy(media);
      if (pwg && pwg->width > 0 && pwg->length > 0) {
        width = pwg->width;
        length = pwg->length;
      }
    }
    cups_library()->cupsFreeDestInfo(info);
  }
  cups_library()->cupsFreeDests(1, dest);
  // Pages of more than a metre or so are not paper: keep the default.
  if (width > 120000 || length > 120000) {
    width = kA4Width;
    length = kA4Length;
  }
  if (width == kA4Width && length == kA4Length && dpi_x == kDefaultDpi && dpi_y == kDefaultDpi)
    *setup = print_default_page();
  else
    *setup = PrintPageSetup{units(width, dpi_x), units(length, dpi_y), dpi_x, dpi_y};
  return print_code::ok;
}
