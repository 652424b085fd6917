// Printer ports "LPT1".."LPT9": a CUPS destination or a device file.
#include <string>

#include "platform/print/print.h"

// Turns a port name and its setting into a CUPS destination or a device file: the name is checked
// first, then the value decides.
PrintCode print_port_route(std::string_view port, std::string_view value, PrintPortRoute* route) {
  if (!route) return print_code::invalid;
  route->destination = false;
  route->name.clear();
  if (port.size() != 4 || (port[0] | 0x20) != 'l' || (port[1] | 0x20) != 'p' || (port[2] | 0x20) != 't' ||
      port[3] < '1' || port[3] > '9')
    return print_code::invalid;
  if (value.find('\0') != std::string_view::npos) return print_code::invalid;
  if (value.empty()) {
    // Ports count from 1 and devices from 0, so "LPT3" gives "/dev/lp2".
    route->name = "/dev/lp" + std::to_string(port[3] - '1');
    return print_code::ok;
  }
  route->destination = print_destination_exists(value);
  route->name.assign(value);
  return print_code::ok;
}
