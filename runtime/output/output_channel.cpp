// Output channels. A channel is a plain record owned by whoever opened it (a document run,
// the designer's tool); it holds a file channel, a serial slot or a printer job in its handle
// until close_channel. The first failure is kept in the channel's error and stops all later
// output, so a full disk or a vanished printer ends a document instead of losing part of it
// silently. Bad device strings never fail here: an unknown name is a plain file.
#include "runtime/output/output_channel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/print/print.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_compare.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/file_channel.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/device_backend.h"
#include "runtime/output/pdf_hooks.h"
#include "runtime/output/printer_table.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/error_report.h"

// Turns a device string into an open channel record and carries text through it to a file, port,
// serial slot, print job or graphics printer, counting where the print head stands. open_channel
// separates the name from the switches, classify_device picks the kind flags, and those flags
// steer the later calls. Text runs from write_channel through write_unsplit and device_bytes to
// send_bytes, which either collects it in the channel's buffer or hands it to the device; move_to
// is built on write_channel. The order is open, writes and moves, finish_channel, then
// close_channel, which flushes again for callers that skipped the finish.
const char kDeviceList[] = "CON,LPT1,LPT2,LPT3,LPT4,LPT5,LPT6,PDF,TXT,COM1:,COM2:,DEV,WINPRN";
// open_channel cuts the device string at the first of these and then reads the values under the
// same letters without the slash, so a new switch has to be added in both places.
const char kDeviceSwitchList[] = "/LP,/WD,/ST,/VW";

namespace {

constexpr std::uint16_t kOriginDevices = 21;
// Compared with a device name after its trailing digits are taken off, so "LPT1" is looked up as
// "LPT" and "usb0" as "usb".
const char kPortNames[] = "LPT,lp,usb";
// The position in this list becomes the channel's printer_index and selects the row of the printer
// table, so the order must stay as it is.
const char kPrinterPorts[] = "LPT1,LPT2,LPT3,LPT4,LPT5,LPT6";
// Ports with these exact names, in lower case, are written to kUnixPrinterFile instead of to a
// device.
const char kUnixPrinterNames[] = "lp0,lp1,lp2,usb0,usb1,usb2,usb3,usb4";
const char kUnixPrinterFile[] = "unixprn.txt";
const char kAppendedExtensions[] = "log,out";
// print_to_file_mode tests for position 2, PRNTOFILE; inserting an entry before it would change
// which mode is recognised.
const char kModeList[] = "ADMIN,PRNTOFILE";
// Windows-1252 letters and the three spacing controls, and what a printer receives for them.
const char kTranslateFrom[] = "\xBA\xD1\xF1\xE1\xE9\xED\xF3\xFA\x0E\x0F\x12";
// Runs parallel to kTranslateFrom: a byte found at position i there is replaced by the byte at
// position i here, or in kTranslatePlain when the device has no control codes. The three strings
// must keep the same order and at least kTranslateCount bytes.
const char kTranslateCodes[] = "\xA7\xA5\xA4\xA0\x82\xA1\xA2\xA3\x0E\x0F\x12";
const char kTranslatePlain[] = "\xBA\xD1\xF1\xE1\xE9\xED\xF3\xFA   ";
constexpr std::uint16_t kTranslateCount = 11;
// Codes sent to switch every attribute off.
constexpr std::uint16_t kOffCodes[] = {1, 3, 5, 7, 9};
// A serial write slower than this is a timeout.
constexpr long kSerialWriteLimitMs = 1000;

std::string_view view(StringValue value) { return sv_view(value); }

// Reports the error with its detail first, then records it; what record_error returns is the value
// that callers store in channel->error.
ResultCode fail(ResultCode code, std::string_view detail) {
  report_error(code, sv(detail), 0);
  return record_error(1, kOriginDevices, code, code);
}

bool print_to_file_mode() { return command_line_option_position(option::mode, sv(kModeList)) == 2; }

// The extension of a name (after its last "." behind the last folder separator), or "".
std::string_view extension_of(std::string_view name) {
  // The colon counts as a separator too, and a dot in front of the last separator belongs to a
  // folder: "a.b/file" has no extension, while "a.b.log" gives "log".
  const std::size_t slash = name.find_last_of("\\/:");
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

// Compares whole entries, so a prefix does not match; ignore_case folds ASCII letters only.
bool in_list(const char* list, std::string_view item, bool ignore_case) {
  std::string wanted(item);
  StringValue entry;
  std::uint32_t cursor = 0;
  while (list_item_next(sv(list), ',', &cursor, &entry)) {
    std::string_view candidate = view(entry);
    if (candidate.size() != wanted.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < wanted.size() && same; ++i)
      same = ignore_case ? ascii_upper(candidate[i]) == ascii_upper(wanted[i]) : candidate[i] == wanted[i];
    if (same) return true;
  }
  return false;
}

// A missing or empty switch gives the fallback, while a given 0 is kept: "/LP=0" turns page breaks
// off even when the printer table has a page length. Negative numbers become 0.
std::uint16_t switch_number(StringValue switches, const char* name, std::uint16_t fallback) {
  const StackMark mark = work_stack_mark();
  const StringValue value = option_value(switches, sv(name), option_mode::unquoted);
  std::uint16_t result = fallback;
  if (value.pointer && value.length) {
    const std::int16_t n = text_to_int(value);
    result = n < 0 ? 0 : static_cast<std::uint16_t>(n);
  }
  work_stack_release(mark);
  return result;
}

void count_new_row(OutputChannel* channel) {
  ++channel->row;
  channel->column = 1;
  // With 60 lines per page, a new row after row 60 is row 1 of the next page. With 0 the page
  // number stays and the row just grows.
  if (channel->lines_per_page && channel->row > channel->lines_per_page) {
    ++channel->page;
    channel->row = 1;
  }
}

// True for plain files only. Ports and devices with control codes get their bytes at once, so
// send_bytes skips the buffer for them.
bool buffers(const OutputChannel* channel) {
  return (channel->kind & device_kind::file) && !(channel->kind & device_kind::port) &&
         !(channel->kind & device_kind::control_codes);
}

// Writes the bytes waiting in a plain file channel.
ResultCode flush_buffer(OutputChannel* channel) {
  if (!channel->buffered) return channel->error;
  const std::uint16_t length = channel->buffered;
  // The count is cleared before the error check and the write, so bytes that failed are dropped
  // and a later flush does not send them a second time.
  channel->buffered = 0;
  if (channel->error) return channel->error;
  if (channel->handle == 0xFFFF || file_write(channel->handle, kFileEnd, channel->buffer, length) != length)
    channel->error = fail(rc::write_error, channel->name);
  return channel->error;
}

// Sends bytes as they are (already translated) to the channel's device.
ResultCode send_bytes(OutputChannel* channel, const char* bytes, std::size_t length) {
  if (buffers(channel)) {
    while (length && !channel->error) {
      // A full buffer is written when the next byte arrives, not when it fills up, so up to 4096
      // bytes can still be waiting after a successful return.
      if (channel->buffered == kChannelBufferSize && flush_buffer(channel)) break;
      const std::size_t part = std::min<std::size_t>(length, kChannelBufferSize - channel->buffered);
      std::memcpy(channel->buffer + channel->buffered, bytes, part);
      channel->buffered = static_cast<std::uint16_t>(channel->buffered + part);
      bytes += part;
      length -= part;
    }
    return channel->error;
  }
  while (length && !channel->error) {
    // The device calls take a 16-bit length, so longer data goes out in pieces: 100000 bytes
    // become one of 65520 and one of 34480.
    const std::uint16_t part = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFF0));
    ResultCode code = 0;
    if (channel->kind & device_kind::file) {
      if (channel->handle == 0xFFFF || file_write(channel->handle, kFileEnd, bytes, part) != part)
        code = fail(rc::write_error, channel->name);
    } else if (channel->kind & device_kind::controller) {
      code = fail(rc::feature_removed, "DevConPrint");
    } else if (channel->kind & device_kind::pdf) {
      code = Pdf_DevPrint(StringValue{bytes, part});
    } else {
      const auto started = std::chrono::steady_clock::now();
      code = device_backend_write(channel, bytes, part);
      const long elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - started).count());
      // The time is checked after the write has returned, so a piece that took 1200 ms has been
      // handed over, yet the channel still gets the timeout error and sends nothing more. Codes
      // from 128 up are reported here; lower ones are stored without a report.
      if (!code && (channel->kind & device_kind::serial) && elapsed > kSerialWriteLimitMs)
        code = fail(rc::device_timeout, channel->name);
      else if (code >= 128)
        code = fail(code, channel->name);
    }
    if (code) channel->error = code;
    bytes += part;
    length -= part;
  }
  return channel->error;
}

void send_codes(OutputChannel* channel, const std::uint16_t* codes, std::size_t count) {
  std::string bytes;
  // The sequences are joined and sent in one call. They bypass count_text, so row and column do
  // not move.
  for (std::size_t i = 0; i < count; ++i) bytes += view(printer_code(codes[i], channel->printer_index));
  if (!bytes.empty()) send_bytes(channel, bytes.data(), bytes.size());
}

// For every byte: what a printer receives for it with control codes (table 1) or without them
// (table 0), and which of the ten control characters it then is (10 for none).
struct ByteTables {
  unsigned char to[2][256];
  // Looked up from the translated byte, not the original one, so a spacing control that
  // kTranslatePlain has turned into a blank is no longer handled as a control character.
  unsigned char control[2][256];
};

// Built on the first call and then shared by all channels; it depends only on the constant strings
// and printer_control_index, so no channel state may go into it.
const ByteTables& byte_tables() {
  static const ByteTables tables = [] {
    ByteTables t{};
    for (int mode = 0; mode < 2; ++mode) {
      const char* to = mode ? kTranslateCodes : kTranslatePlain;
      for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        // Byte 0 skips the search and stays as it is.
        if (const void* at = c ? std::memchr(kTranslateFrom, c, kTranslateCount) : nullptr)
          c = to[static_cast<const char*>(at) - kTranslateFrom];
        t.to[mode][b] = static_cast<unsigned char>(c);
        const std::uint16_t control = printer_control_index(c);
        t.control[mode][b] = static_cast<unsigned char>(control == 0xFFFF ? 10 : control);
      }
    }
    return t;
  }();
  return tables;
}

// The bytes a device receives for a text: letters translated, control characters expanded
// into the printer's sequences (or removed without control codes).
std::string device_bytes(const OutputChannel* channel, StringValue text) {
  std::string out;
  // PDF and the graphics printer take the text as it is: the graphics printer turns the control
  // characters at the start of a line into font changes itself.
  if ((channel->kind & device_kind::pdf) || channel->kind == device_kind::classified) return std::string(view(text));
  const int mode = (channel->kind & device_kind::control_codes) ? 1 : 0;
  const ByteTables& tables = byte_tables();
  out.reserve(text.length);
  for (std::uint16_t i = 0; i < text.length; ++i) {
    const unsigned char b = static_cast<unsigned char>(text.pointer[i]);
    const unsigned char control = tables.control[mode][b];
    // Value 10 means an ordinary byte. Otherwise the value is the number of a printer code: with
    // control codes its sequence from the channel's printer is sent, without them the byte is
    // dropped.
    if (control == 10)
      out += static_cast<char>(tables.to[mode][b]);
    else if (mode)
      out += view(printer_code(control, channel->printer_index));
  }
  return out;
}

// Counts a text that was sent: CR LF starts a row, other bytes advance the column.
void count_text(OutputChannel* channel, StringValue text) {
  for (std::uint16_t i = 0; i < text.length; ++i) {
    // Only a CR directly followed by LF ends a row; a lone CR or LF advances the column like other
    // bytes.
    if (text.pointer[i] == '\r' && i + 1 < text.length && text.pointer[i + 1] == '\n') {
      count_new_row(channel);
      ++i;
      continue;
    }
    // The wrap is counted when the next byte arrives, so the column can rest at width + 1 after a
    // line is filled. write_unsplit relies on that to know when to send its CR LF.
    if (channel->width && channel->column > channel->width) count_new_row(channel);
    if (channel->column < 0xFFFF) ++channel->column;
  }
}

// Append is the starting mode and holds for ports, printer files and names ending in log or out;
// other plain files are emptied on opening. The plain argument is false for ports and devices with
// control codes.
ResultCode open_file_device(OutputChannel* channel, bool plain) {
  std::string path = channel->name;
  std::uint16_t mode = file_mode::append;
  const bool unix_printer = in_list(kUnixPrinterNames, path, false);
  if (unix_printer || ((channel->kind & device_kind::control_codes) && print_to_file_mode())) {
    path = kUnixPrinterFile;
  } else if (channel->kind & device_kind::port) {
    const StackMark mark = work_stack_mark();
    // Copied into a string before the release, because the resolved name may lie on the work
    // stack.
    path = std::string(view(resolve_device_name(sv(channel->name))));
    work_stack_release(mark);
    // A port that names no other device is the system's printer device of its number.
    PrintPortRoute route;
    if (path == channel->name && print_port_route(channel->name, "", &route) == print_code::ok) path = route.name;
  } else if (plain && !in_list(kAppendedExtensions, extension_of(path), true)) {
    // Rewritten: emptied in place rather than deleted, so that a device node named as a
    // file is never removed.
    mode = file_mode::create;
  }
  const std::uint16_t handle = file_open(sv(path), mode | file_mode::quiet);
  if (handle >= kFileChannelCount) return fail(rc::file_not_found, path);
  channel->handle = handle;
  channel->owns_handle = 1;
  // A document appended to a log is there whole or not at all: one that fails (a full disk) is
  // cut off again when the channel closes.
  if (mode == file_mode::append && buffers(channel)) {
    const FilePosition size = file_size(handle);
    // A size of 0xFFFFFFFF means the size could not be read; the file is then not cut back, as
    // there is no known length to return to.
    channel->take_back = size != 0xFFFFFFFFu;
    channel->appended_from = size;
  }
  return 0;
}

// The handle starts as 0xFFFF because 0 is a usable handle; close_channel takes 0xFFFF as nothing
// to close. Page, row and column count from 1, and the zeroed rest means no error, nothing
// buffered and no ownership.
OutputChannel blank_channel() {
  OutputChannel channel{};
  channel.handle = 0xFFFF;
  channel.step = 1;
  channel.page = channel.row = channel.column = 1;
  return channel;
}

void set_name(OutputChannel* channel, std::string_view name) {
  // Names longer than 383 bytes are cut so that the closing zero fits.
  const std::size_t n = std::min<std::size_t>(name.size(), kDeviceNameRoom - 1);
  std::memcpy(channel->name, name.data(), n);
  channel->name[n] = 0;
}

}  // namespace

// The state words take signed 16-bit values, so a row of 40000 on a channel without page length is
// published as -25536.
void publish_channel(const OutputChannel* channel) {
  state_word_set(sysvar::dev_hig, static_cast<std::int16_t>(channel->lines_per_page));
  state_word_set(sysvar::dev_wid, static_cast<std::int16_t>(channel->width));
  state_word_set(sysvar::dev_lin, static_cast<std::int16_t>(channel->row));
  state_word_set(sysvar::dev_pos, static_cast<std::int16_t>(channel->column));
  state_word_set(sysvar::dev_pag, static_cast<std::int16_t>(channel->page));
}

// Depending on the path, the result is the caller's own string or a value handed back through the
// work stack. Callers that keep it must copy it before they release a mark taken earlier.
StringValue resolve_device_name(StringValue name) {
  if (!name.pointer || !name.length) return name;
  const StackMark mark = work_stack_mark();
  std::string variable(view(name));
  variable += '$';
  if (variable_lookup(sv(variable)).index == 0xFFFF) return name;
  const StringValue value = variable_read_value(sv(variable));
  if (!value.pointer || !value.length) {
    work_stack_release(mark);
    return name;
  }
  return work_stack_return(mark, value);
}

std::uint8_t classify_device(StringValue name_value) {
  const std::string_view name = view(name_value);
  std::uint8_t kind = 0;
  const std::string_view first_word = name.substr(0, name.find(' '));
  if (name.empty() || first_word == "CON") {
    kind = device_kind::controller;
  } else {
    std::size_t end = name.size();
    while (end && static_cast<unsigned char>(name[end - 1]) < ':') --end;
    if (in_list(kPortNames, name.substr(0, end), false)) {
      kind = device_kind::file | device_kind::port | device_kind::control_codes;
    } else if (name.size() >= 5 && name.substr(0, 3) == "COM" && name[4] == ':') {
      kind = print_to_file_mode() ? (device_kind::file | device_kind::control_codes)
                                  : (device_kind::serial | device_kind::control_codes);
    } else if (in_list("PDF", extension_of(name), true)) {
      kind = device_kind::pdf;
    } else {
      kind = device_kind::file;
    }
  }
  // Only names that would otherwise be files or ports are considered here, so PDF names, the
  // controller and real serial ports keep their kind.
  if (state_word_test(sysvar::sys_compat, 0x80) && (kind & device_kind::file) && !(kind & device_kind::serial)) {
    if (name == "WINPRN") {
      kind = 0;
    } else {
      const StackMark mark = work_stack_mark();
      const StringValue resolved = resolve_device_name(name_value);
      // Replaces just the file flag; a port keeps its port and control code flags, so its printer
      // sequences are still sent through the spooler job.
      if (spooler_printer_exists(resolved))
        kind = static_cast<std::uint8_t>((kind & ~(device_kind::file | device_kind::spooler)) | device_kind::spooler);
      work_stack_release(mark);
    }
  }
  // The flag is added to every result, so a WINPRN whose kind was cleared above ends as classified
  // alone, which the other functions test for with an equality.
  return static_cast<std::uint8_t>(kind | device_kind::classified);
}

OutputChannel open_channel(StringValue device_string) {
  OutputChannel channel = blank_channel();
  const StackMark mark = work_stack_mark();
  std::string_view text = view(device_string);
  std::size_t cut = text.size();
  StringValue item;
  std::uint32_t cursor = 0;
  while (list_item_next(sv(kDeviceSwitchList), ',', &cursor, &item)) cut = std::min(cut, text.find(view(item)));
  // For "tpregistry.log /LP=0" the cut is at 15, where "/LP" starts; the name loses its trailing
  // blank and the switches are "/LP=0". Without a switch the cut is the whole length and the
  // switches are empty.
  std::string_view name = text.substr(0, cut);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) name = "CON";
  set_name(&channel, name);
  const StringValue switches = sv(text.substr(cut == text.size() ? text.size() : cut));
  channel.kind = classify_device(sv(channel.name));
  const std::uint16_t port = list_find(sv(kPrinterPorts), ',', sv(channel.name));
  channel.printer_index = port;
  const StringValue width_code = printer_code(kPrinterCodeWidth, port);
  const StringValue lines_code = printer_code(kPrinterCodeLines, port);
  // The first byte of the table entry is the number itself, so a default lies between 0 and 255;
  // an empty entry gives 0, no limit.
  const std::uint16_t default_width = width_code.length ? static_cast<unsigned char>(width_code.pointer[0]) : 0;
  const std::uint16_t default_lines = lines_code.length ? static_cast<unsigned char>(lines_code.pointer[0]) : 0;
  channel.lines_per_page = switch_number(switches, "LP", default_lines);
  channel.width = switch_number(switches, "WD", default_width);
  channel.step = switch_number(switches, "ST", 1);
  {
    const StringValue answer = option_value(switches, sv("VW"), option_mode::unquoted);
    channel.view = answer.pointer && answer.length && is_yes_letter(answer) ? 1 : 0;
  }
  ResultCode code = 0;
  if ((channel.kind & device_kind::port) && !print_to_file_mode()) {
    // A port whose variable names a spooler destination prints raw to it.
    const StringValue value = resolve_device_name(sv(channel.name));
    PrintPortRoute route;
    // The route must name a destination, and the variable's value must differ from the port's own
    // name; otherwise the port stays a file device and open_file_device looks for its system
    // device.
    if (value.length && view(value) != channel.name &&
        print_port_route(channel.name, view(value), &route) == print_code::ok && route.destination)
      channel.kind = static_cast<std::uint8_t>((channel.kind & ~(device_kind::file | device_kind::spooler)) | device_kind::spooler);
  }
  if (channel.kind & device_kind::file) {
    code = open_file_device(&channel, !(channel.kind & device_kind::port) && !(channel.kind & device_kind::control_codes));
  } else if (channel.kind & device_kind::controller) {
    code = fail(rc::feature_removed, "DevConInit");
  } else if (channel.kind & device_kind::pdf) {
    // Receives the full device string, switches included, not the trimmed name.
    code = Pdf_DevInit(device_string);
  } else {
    const StringValue resolved = resolve_device_name(sv(channel.name));
    // A spooler is opened under the resolved destination, a serial port or the graphics printer
    // under the channel's own name.
    code = device_backend_open(&channel, channel.kind & device_kind::spooler ? resolved : sv(channel.name),
                               env_read(env::settings, env::apdesc));
  }
  if (!code && channel.handle >= 128 && channel.handle != 0xFFFF) code = channel.handle;
  channel.error = code;
  // Puts the printer into a known state before the first text. The error is stored beforehand,
  // since a failure of this write is recorded in the channel by send_bytes.
  if (!code && (channel.kind & device_kind::control_codes)) send_codes(&channel, kOffCodes, 5);
  work_stack_release(mark);
  publish_channel(&channel);
  return channel;
}

OutputChannel open_stream_channel(std::uint16_t file_handle, StringValue name) {
  OutputChannel channel = blank_channel();
  set_name(&channel, view(name));
  // Without port or control code flags the stream is buffered like a plain file, so its output may
  // wait until finish_channel or close_channel. owns_handle stays 0, which keeps the handle open.
  channel.kind = device_kind::file | device_kind::classified;
  channel.handle = file_handle;
  const StringValue width_code = printer_code(kPrinterCodeWidth, 0);
  const StringValue lines_code = printer_code(kPrinterCodeLines, 0);
  channel.width = width_code.length ? static_cast<unsigned char>(width_code.pointer[0]) : 0;
  channel.lines_per_page = lines_code.length ? static_cast<unsigned char>(lines_code.pointer[0]) : 0;
  if (!file_channel_is_open(file_handle)) channel.error = fail(rc::file_not_found, view(name));
  publish_channel(&channel);
  return channel;
}

namespace {

// Writes text that needs no split: device bytes, then the print head, then a CR LF once the
// column has passed the width.
ResultCode write_unsplit(OutputChannel* channel, StringValue text) {
  // The bytes sent and the bytes counted differ: the head moves by the original text, so a control
  // character counts as one column however long its printer sequence is.
  const std::string bytes = device_bytes(channel, text);
  if (send_bytes(channel, bytes.data(), bytes.size())) return channel->error;
  count_text(channel, text);
  // With width 80, a text that fills column 80 leaves the column at 81; the CR LF goes out now and
  // the head stands at column 1 of the next row.
  if (channel->width && channel->column > channel->width) {
    if (send_bytes(channel, "\r\n", 2)) return channel->error;
    count_new_row(channel);
  }
  return 0;
}

}  // namespace

ResultCode write_channel(OutputChannel* channel, StringValue text) {
  if (channel->error) return channel->error;
  // A text without a pointer writes nothing; its length field is returned as the result and the
  // channel's error stays clear.
  if (!text.pointer) return text.length;
  while (text.length) {
    // A first line that would run past the width is written in parts.
    std::uint16_t first_line = text_find_text(text, sv("\r\n"), true);
    if (first_line == 0xFFFF) first_line = text.length;
    const std::uint32_t width = channel->width, column = channel->column;
    std::uint16_t part = text.length;
    // With width 80, column 71 and a first line of 20 bytes, the line would end at 90, so 10 bytes
    // go out, write_unsplit adds the CR LF, and the other 10 are handled by the next pass from
    // column 1.
    if (width && column < width && width < first_line + column - 1) part = static_cast<std::uint16_t>(width - column + 1);
    if (write_unsplit(channel, StringValue{text.pointer, part})) return channel->error;
    text = StringValue{text.pointer + part, static_cast<std::uint16_t>(text.length - part)};
  }
  publish_channel(channel);
  return 0;
}

ResultCode write_channel_raw(OutputChannel* channel, StringValue bytes) {
  if (channel->error) return channel->error;
  if (!bytes.pointer) return bytes.length;
  return send_bytes(channel, bytes.pointer, bytes.length);
}

ResultCode move_to(OutputChannel* channel, std::uint16_t row, std::uint16_t column) {
  if (channel->error) return channel->error;
  if (column == 0) return 0;
  const std::uint16_t lines = channel->lines_per_page;
  if (channel->width && column > channel->width) {
    // With width 80, column 85 becomes column 5 of the following row. This comes before the row is
    // folded, because it can push the row past the page end.
    column = static_cast<std::uint16_t>((column - 1) % channel->width + 1);
    ++row;
  }
  // With 60 lines per page, row 61 becomes row 1. The fold is needed for the loop below to end,
  // since the channel's row starts over after the last line and would not equal 61.
  if (lines && row > lines) row = static_cast<std::uint16_t>((row - 1) % lines + 1);
  if (row == 0) row = 1;
  while (!channel->error) {
    // The head only moves forward. With a page length an earlier row is reached on the next page:
    // from row 50 to row 10 of 60 takes 20 CR LFs. Without one, an earlier row is ignored, and a
    // new row starts only if the head is already right of the target column.
    const bool new_row = channel->column > column || (lines ? channel->row != row : channel->row < row);
    if (!new_row) break;
    if (write_channel(channel, sv("\r\n"))) break;
  }
  if (!channel->error && channel->column < column) {
    // The blanks go through write_channel so that the column is counted: from column 1 to column 5
    // it takes 4.
    const std::string blanks(static_cast<std::size_t>(column - channel->column), ' ');
    write_channel(channel, sv(blanks));
  }
  return channel->error;
}

ResultCode finish_channel(OutputChannel* channel) {
  // Waiting bytes go out first, so a full disk shows up as the result of the finish and not only
  // at the close.
  if (flush_buffer(channel)) return channel->error;
  if (channel->kind & device_kind::control_codes) {
    const std::uint16_t code_one = 1;
    send_codes(channel, &code_one, 1);
  }
  if (channel->kind & device_kind::controller) return channel->error = fail(rc::feature_removed, "DevConManage");
  // This result goes to the caller without being stored in channel->error, so close_channel does
  // not cut an appended file back because of it.
  if ((channel->kind & device_kind::file) && !(channel->kind & device_kind::control_codes) && channel->view)
    return fail(rc::feature_removed, "ProcessChild");
  return channel->error;
}

ResultCode close_channel(OutputChannel* channel) {
  if (!channel->error && (channel->kind & device_kind::control_codes)) send_codes(channel, kOffCodes, 5);
  // Must come before the result is read: a failure of this last write decides the return value and
  // whether an appended file is cut back.
  flush_buffer(channel);
  const ResultCode result = channel->error;
  if (channel->kind & device_kind::file) {
    // The cut needs the handle still open, so it precedes file_close. A log of 500 bytes at
    // opening goes back to 500, even if several full buffers were already written.
    if (result && channel->take_back && channel->owns_handle && channel->handle < kFileChannelCount)
      file_truncate(channel->handle, channel->appended_from);
    if (channel->owns_handle && channel->handle < kFileChannelCount) file_close(channel->handle);
  } else if (channel->handle != 0xFFFF && !(channel->kind & device_kind::pdf)) {
    // The error is still set at this point, and the backend uses it to cancel a failed spooler job
    // instead of finishing it.
    device_backend_close(channel);
  }
  // Marks the channel as closed, so that a second close_channel finds no handle to release.
  channel->handle = 0xFFFF;
  channel->owns_handle = 0;
  channel->name[0] = 0;
  return result;
}
