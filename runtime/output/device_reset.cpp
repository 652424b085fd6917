// The end of the devices that outlive a document.
#include "runtime/output/device_reset.h"

#include "platform/print/print.h"
#include "runtime/output/serial_port.h"
#include "runtime/output/windows_printer.h"

void output_devices_reset() {
  serial_ports_reset();
  windows_printer_reset();
  print_reset();
}
