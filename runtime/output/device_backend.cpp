// Devices reached through the platform: until the platform's spooler and serial services are
// present in this build, a device of these kinds reports that it cannot be opened.
#include "runtime/output/device_backend.h"

#include "runtime/core/last_error.h"
#include "runtime/output/output_channel.h"
#include "runtime/startup/error_detail.h"

namespace {
constexpr std::uint16_t kOriginDevices = 21;
}  // namespace

bool spooler_printer_exists(StringValue) { return false; }

ResultCode device_backend_open(OutputChannel* channel, StringValue resolved_name, StringValue) {
  ResultCode code = rc::data_error;
  if (channel->kind & device_kind::serial) code = rc::device_timeout;
  if (channel->kind == device_kind::classified) code = rc::device_io;
  report_error(code, resolved_name, 0);
  return record_error(1, kOriginDevices, code, code);
}

ResultCode device_backend_write(OutputChannel*, const char*, std::uint16_t) { return rc::device_io; }

void device_backend_close(OutputChannel*) {}
