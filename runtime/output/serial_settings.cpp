// The line settings of a serial device string.
#include "runtime/output/serial_settings.h"

#include <string_view>

namespace {

// Item n (1-based) of a comma-separated text, blanks around it removed.
std::string_view item(std::string_view list, int n) {
  // Each round drops one item with its comma, so item 3 of "9600,8" is empty rather than an error.
  for (int i = 1; i < n; ++i) {
    std::size_t comma = list.find(',');
    if (comma == std::string_view::npos) return std::string_view();
    list.remove_prefix(comma + 1);
  }
  list = list.substr(0, list.find(','));
  while (!list.empty() && list.front() == ' ') list.remove_prefix(1);
  while (!list.empty() && list.back() == ' ') list.remove_suffix(1);
  return list;
}

}  // namespace

// "COM2:9600,8,n,1" gives port 2, 9600 baud, 8 data bits, parity N and 1 stop bit. A refused
// parity returns after spec has been partly filled, so use it only on 0.
ResultCode serial_device_spec(StringValue device_string, SerialDeviceSpec* spec) {
  if (!spec || string_value_code(device_string) != 0) return rc::nothing;
  std::string_view text = sv_view(device_string);
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 >= text.size()) return rc::nothing;
  *spec = SerialDeviceSpec{};
  spec->port = text.size() > 3 && text[3] >= '0' && text[3] <= '9' ? static_cast<std::uint16_t>(text[3] - '0') : 0;
  std::string_view settings = text.substr(colon + 1);
  // The baud rate as a 16-bit number: its leading digits, kept to 16 bits.
  std::uint16_t baud = 0;
  // Each step keeps the low 16 bits, so "115200" becomes 49664.
  for (char c : item(settings, 1)) {
    if (c < '0' || c > '9') break;
    baud = static_cast<std::uint16_t>(baud * 10 + (c - '0'));
  }
  std::string_view bits = item(settings, 2), parity = item(settings, 3), stop = item(settings, 4);
  spec->line.baud = baud;
  // The digit is not range-checked; a missing item gives 0.
  spec->line.data_bits = bits.empty() ? 0 : static_cast<std::uint8_t>(static_cast<unsigned char>(bits[0]) - '0');
  char letter = parity.empty() ? '\0' : parity[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  // Parity has no default: a missing item is refused like an unknown letter.
  if (letter == '\0' || std::string_view("EMNOS").find(letter) == std::string_view::npos) return rc::nothing;
  spec->line.parity = letter;
  // A missing stop item means 1.
  spec->line.stop_bits = !stop.empty() && stop[0] == '2' ? 2 : 1;
  return 0;
}
