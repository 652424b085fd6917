// Devices reached through the platform. Raw spooler printers are CUPS destinations fed raw
// jobs (our bytes unchanged); the job handle is the channel's handle until close. Serial ports
// are slots of the serial port module (the slot is the handle); the graphics printer is the one
// document of the graphics printer module. A job or port is released by device_backend_close,
// and whatever a crash leaves open is released by the runtime's shutdown.
#include "runtime/output/device_backend.h"

#include <string>

#include "platform/print/print.h"
#include "runtime/core/last_error.h"
#include "runtime/output/output_channel.h"
#include "runtime/output/serial_port.h"
#include "runtime/output/windows_printer.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr std::uint16_t kOriginDevices = 21;

ResultCode fail(ResultCode code, StringValue detail) {
  report_error(code, detail, 0);
  return record_error(1, kOriginDevices, code, code);
}

}  // namespace

bool spooler_printer_exists(StringValue name) {
  if (!name.pointer) return false;
  if (!name.length) {
    std::string destination;
    return print_default_destination(&destination) == print_code::ok;
  }
  // A name with a folder separator, a blank or "#" cannot be a destination: nothing is asked.
  const std::string_view text = sv_view(name);
  if (text.find_first_of("\\/ #") != std::string_view::npos) return false;
  return print_destination_exists(text);
}

ResultCode device_backend_open(OutputChannel* channel, StringValue resolved_name, StringValue document_name) {
  if (channel->kind & device_kind::spooler) {
    PrintJob job = 0;
    const PrintCode code = print_raw_start(sv_view(resolved_name), sv_view(document_name), &job);
    if (code == print_code::no_default) return fail(rc::internal, resolved_name);
    if (code != print_code::ok) return fail(rc::data_error, resolved_name);
    channel->handle = job;
    return 0;
  }
  if (channel->kind & device_kind::serial) {
    const std::uint16_t slot = open_serial_port(sv(channel->name), false);
    if (slot == rc::device_timeout) return rc::device_timeout;  // recorded with the port's name
    // No free slot or refused line settings: reported as the port not answering.
    if (slot >= kSerialSlots) return fail(rc::device_timeout, sv(channel->name));
    channel->handle = slot;
    return 0;
  }
  if (channel->kind == device_kind::classified) {
    const ResultCode code = open_windows_printer(sv(channel->name), document_name);
    if (code) return code == rc::cancelled ? code : fail(code, sv(channel->name));
    channel->handle = 0;
    return 0;
  }
  return fail(rc::device_io, resolved_name);
}

ResultCode device_backend_write(OutputChannel* channel, const char* bytes, std::uint16_t length) {
  if (channel->kind & device_kind::spooler)
    return print_raw_write(channel->handle, bytes, length) == print_code::ok ? 0 : rc::device_io;
  if (channel->kind & device_kind::serial)
    return write_serial(channel->handle, StringValue{bytes, length}) == 0 ? 0 : rc::device_io;
  if (channel->kind == device_kind::classified) return write_windows_printer(StringValue{bytes, length});
  return rc::device_io;
}

void device_backend_close(OutputChannel* channel) {
  if (channel->kind & device_kind::spooler) {
    if (channel->error)
      print_raw_cancel(channel->handle);
    else
      print_raw_finish(channel->handle);
  } else if (channel->kind & device_kind::serial) {
    close_serial_port(channel->handle);
  } else if (channel->kind == device_kind::classified) {
    close_windows_printer();
  }
}
