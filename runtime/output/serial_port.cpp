// The port table: four slots, each holding an open platform port and the
// window (with its timer) that receives the slot's notifications. A slot is
// free exactly when its port is 0. Closing a slot kills its timer first, so a
// timer never runs for a closed slot; a window destroyed meanwhile takes its
// timers with it. Nothing here waits longer than the line allows: reads return
// what has arrived, and a scanned code waits for its next burst blocked on the
// port, never spinning.
#include "runtime/output/serial_port.h"

#include <array>
#include <string>

#include "platform/serial/serial.h"
#include "platform/ui/ui_messages.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/variables.h"
#include "runtime/output/serial_settings.h"
#include "runtime/startup/error_detail.h"

namespace {

constexpr std::uint16_t kOriginSerial = 21;  // "Devices"
// Timer ids of the slots: kTimerBase + slot.
constexpr std::uint32_t kTimerBase = 0x5E10;
// A write waits this long for room on the line before it fails.
constexpr std::uint32_t kWriteWaitMs = 100;
// A scanned code ends when this much time has passed since bytes last arrived.
constexpr std::int32_t kScanGapMs = 5;
// How long one wait for the next burst of a scanned code blocks before the clock is read again.
constexpr std::uint32_t kScanWaitSliceMs = 20;

struct Slot {
  SerialPort port = 0;
  WindowHandle window = 0;  // non-zero while the slot's timer runs
};

std::array<Slot, kSerialSlots> slots;

Slot* open_slot(std::uint16_t slot) {
  if (slot >= kSerialSlots || !slots[slot].port) return nullptr;
  return &slots[slot];
}

void on_timer(WindowHandle, std::uint32_t id) {
  if (id >= kTimerBase && id < kTimerBase + kSerialSlots) poll_serial_port(static_cast<std::uint16_t>(id - kTimerBase));
}

// Milliseconds of the runtime clock between two readings, across midnight.
std::int32_t clock_difference(std::int32_t later, std::int32_t earlier) {
  std::int32_t d = later - earlier;
  return d < 0 ? d + 86400000 : d;
}

}  // namespace

std::uint16_t open_serial_port(StringValue device_string, bool) {
  SerialDeviceSpec spec;
  if (serial_device_spec(device_string, &spec) != 0) return rc::nothing;
  std::uint16_t free = rc::nothing;
  for (std::uint16_t i = 0; i < kSerialSlots; ++i)
    if (!slots[i].port) {
      free = i;
      break;
    }
  if (free == rc::nothing) return rc::nothing;
  std::string_view text = sv_view(device_string);
  std::string_view port_name = text.substr(0, text.find(':') + 1);  // "COM2:"
  // The device: the variable "COM2$" when it is set, else the port's own device file.
  StackMark mark = work_stack_mark();
  std::string variable(port_name.substr(0, port_name.size() - 1));
  variable += '$';
  StringValue value = variable_read_value(sv(variable));
  std::string device(value.pointer ? sv_view(value) : std::string_view());
  work_stack_release(mark);
  while (!device.empty() && device.back() == ' ') device.pop_back();
  while (!device.empty() && device.front() == ' ') device.erase(0, 1);
  if (device.empty() && serial_port_device(spec.port, &device) != serial_code::ok) device.clear();
  SerialPort port = 0;
  SerialCode code = device.empty() ? serial_code::not_found : serial_open(device, spec.line, &port);
  if (code == serial_code::refused) return rc::nothing;
  if (code != serial_code::ok) {
    report_error(rc::device_timeout, sv(port_name), 0);
    return record_error(1, kOriginSerial, rc::device_timeout, rc::device_timeout);
  }
  slots[free] = Slot{port, 0};
  return free;
}

void close_serial_port(std::uint16_t slot) {
  Slot* s = open_slot(slot);
  if (!s) return;
  if (s->window) ui_kill_timer(s->window, kTimerBase + slot);
  serial_close(s->port);
  *s = Slot{};
}

ResultCode write_serial(std::uint16_t slot, StringValue bytes) {
  Slot* s = open_slot(slot);
  if (!s || string_value_code(bytes) != 0) return rc::nothing;
  SerialCode code = serial_write(s->port, bytes.pointer, bytes.length, kWriteWaitMs);
  if (code == serial_code::ok) return 0;
  return code == serial_code::timeout ? rc::device_io : rc::nothing;
}

std::int16_t read_serial(std::uint16_t slot, std::int16_t count) {
  Slot* s = open_slot(slot);
  if (!s) return -1;
  std::size_t wanted = count == -1 ? 384 : static_cast<std::size_t>(count < 0 ? 0 : count);
  if (wanted == 0) return -1;
  std::string buffer(wanted, '\0');
  std::size_t got = 0;
  if (serial_read(s->port, buffer.data(), wanted, &got) != serial_code::ok || got == 0 ||
      (count != -1 && got < wanted))
    return -1;
  buffer.resize(got);
  return work_stack_push(sv(buffer)) == 0 ? 0 : -1;
}

StringValue read_scanned_code(std::uint16_t slot) {
  StackMark mark = work_stack_mark();
  std::string code;
  Slot* s = open_slot(slot);
  std::int32_t last = time_now();
  while (s && code.size() < 0xFFFF) {
    char buffer[384];
    std::size_t got = 0;
    if (serial_read(s->port, buffer, sizeof buffer, &got) != serial_code::ok) break;
    if (got) {
      code.append(buffer, got);
      last = time_now();
      continue;
    }
    if (code.empty()) break;
    if (clock_difference(time_now(), last) >= kScanGapMs) break;
    // The next burst may still come within the gap: wait for it on the port instead of spinning.
    bool readable = false;
    if (serial_wait(s->port, kScanWaitSliceMs, &readable) != serial_code::ok) break;
  }
  if (code.size() > 0xFFFF) code.resize(0xFFFF);
  return work_stack_return(mark, sv(code));
}

ResultCode start_serial_notifications(WindowHandle window, std::uint16_t slot) {
  Slot* s = open_slot(slot);
  if (!s) return rc::nothing;
  if (s->window && s->window != window) ui_kill_timer(s->window, kTimerBase + slot);
  if (!ui_set_timer_procedure(window, kTimerBase + slot, kSerialPollMs, on_timer)) return rc::nothing;
  s->window = window;
  return 0;
}

void poll_serial_port(std::uint16_t slot) {
  Slot* s = open_slot(slot);
  if (!s || !s->window) return;
  std::uint32_t waiting = 0;
  bool line_error = false;
  if (serial_status(s->port, &waiting, &line_error) != serial_code::ok || line_error || waiting == 0) return;
  ui_post_message(s->window, kSerialDataMessage, slot, static_cast<LParam>(waiting));
}

void serial_ports_reset() {
  for (std::uint16_t i = 0; i < kSerialSlots; ++i) close_serial_port(i);
}
