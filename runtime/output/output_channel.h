#pragma once
// Output channels: an open printing destination (a file, a printer port, a serial port, a
// raw spooler printer, the graphics printer) opened from a device string such as
// "tpregistry.log /LP=0", "LPT1" or "WINPRN", with its print head's row, column and page.
// After every open and write the state is published in _DEVHIG, _DEVWID, _DEVLIN, _DEVPOS
// and _DEVPAG. The first error stays in the channel: later writes do nothing and return it.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Kind flags of a classified device.
namespace device_kind {
constexpr std::uint8_t file = 0x01;
constexpr std::uint8_t controller = 0x02;
constexpr std::uint8_t port = 0x04;
constexpr std::uint8_t serial = 0x08;
constexpr std::uint8_t spooler = 0x10;
constexpr std::uint8_t pdf = 0x20;
constexpr std::uint8_t control_codes = 0x40;
constexpr std::uint8_t classified = 0x80;  // alone: the graphics printer
}  // namespace device_kind

constexpr std::uint16_t kDeviceNameRoom = 384;
// Bytes a plain file channel collects before it writes them (ports and printers get every write).
constexpr std::uint16_t kChannelBufferSize = 4096;

struct OutputChannel {
  std::uint8_t kind;
  std::uint16_t handle;          // file channel, serial slot or printer job; 0xFFFF when none
  std::uint16_t printer_index;   // 1..6 for LPT1..LPT6, else 0
  ResultCode error;              // non-zero stops all further output
  std::uint16_t lines_per_page;  // 0: no page breaks
  std::uint16_t width;           // 0: no wrapping
  std::uint16_t step;
  std::uint8_t view;
  std::uint16_t page;
  std::uint16_t row;
  std::uint16_t column;
  std::uint8_t owns_handle;      // close_channel closes the handle (not for standard output)
  char name[kDeviceNameRoom];    // the device name, zero-terminated
  std::uint32_t appended_from;   // an appended plain file: its size when opened, ...
  std::uint8_t take_back;        // ... to which a failed document is cut back on close
  std::uint16_t buffered;        // bytes waiting in buffer (plain files only)
  char buffer[kChannelBufferSize];
};

// Device names, the switch names and the extensions of files that are appended to.
extern const char kDeviceList[];        // "CON,LPT1,...,WINPRN"
extern const char kDeviceSwitchList[];  // "/LP,/WD,/ST,/VW"

// Opens the device of a device string; the channel's error holds the result (0 = open).
OutputChannel open_channel(StringValue device_string);
// A channel over an already open file channel (standard output for the designer's tool), with
// the rules and defaults of a plain file; the handle is not closed by close_channel.
OutputChannel open_stream_channel(std::uint16_t file_handle, StringValue name);
// Kind flags of a device name.
std::uint8_t classify_device(StringValue name);
// The value of the text variable named name + "$" when it exists and is not empty, else name.
StringValue resolve_device_name(StringValue name);
// Writes text, keeping the print head; 0 or the channel's error. A plain file's bytes may wait in
// the channel until it is full, finished or closed; a failure then becomes the channel's error there.
ResultCode write_channel(OutputChannel* channel, StringValue text);
// Sends device bytes unchanged (no translation, no expansion); the print head does not move.
ResultCode write_channel_raw(OutputChannel* channel, StringValue bytes);
// Advances to a row and column (column 0 does nothing); 0 or the channel's error.
ResultCode move_to(OutputChannel* channel, std::uint16_t row, std::uint16_t column);
// The end of a document: code 1 of the printer's table with control codes; 148 for the
// device controller and for the view switch of a plain file.
ResultCode finish_channel(OutputChannel* channel);
// Writes the "off" codes (with control codes) and closes by kind; the channel is then closed.
ResultCode close_channel(OutputChannel* channel);
// Copies the channel's state into _DEVHIG, _DEVWID, _DEVLIN, _DEVPOS, _DEVPAG.
void publish_channel(const OutputChannel* channel);
