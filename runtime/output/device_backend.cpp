// Devices reached through the platform. Raw spooler printers are CUPS destinations fed raw
// jobs (our bytes unchanged); the job handle is the channel's handle until close. Serial ports
// and the graphics printer are opened here once their modules are part of the build; until then
// such a device reports that it cannot be opened.
#include "runtime/output/device_backend.h"

#include <string>

#include "platform/print/print.h"
#include "runtime/core/last_error.h"
#include "runtime/output/output_channel.h"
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
  return print_destination_exists(sv_view(name));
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
  if (channel->kind & device_kind::serial) return fail(rc::device_timeout, resolved_name);
  return fail(rc::device_io, resolved_name);
}

ResultCode device_backend_write(OutputChannel* channel, const char* bytes, std::uint16_t length) {
  if (channel->kind & device_kind::spooler)
    return print_raw_write(channel->handle, bytes, length) == print_code::ok ? 0 : rc::device_io;
  return rc::device_io;
}

void device_backend_close(OutputChannel* channel) {
  if (channel->kind & device_kind::spooler) {
    if (channel->error)
      print_raw_cancel(channel->handle);
    else
      print_raw_finish(channel->handle);
  }
}
