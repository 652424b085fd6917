/*
 * Sends documents, text files and raw bytes to a device by one of two routes. When the device's
 * first word names a ".txt" file that can be opened, the output is appended to it through a stream
 * channel that is opened and closed here; otherwise the device is handed to the runtime's ordinary
 * output calls. ticket_device builds the device text for tickets from the configuration and the
 * document specification. Without the output layer the printing calls are stubs that return 0.
 */
#include "pos/till_output.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include <string>

#include "runtime/core/work_stack.h"
#include "runtime/startup/file_channel.h"
#include "runtime/expr/variables.h"

#if __has_include("runtime/output/print_document.h")
#include "runtime/output/output_channel.h"
#include "runtime/output/print_document.h"
#define TILL_HAS_OUTPUT 1
#else
#define TILL_HAS_OUTPUT 0
#endif

#if TILL_HAS_OUTPUT
namespace {
// A ".txt" file named as the device (the shop without a printer): its documents are appended, so
// that every ticket stays in it. The file's channel, or kFileChannelCount when the device is none.
std::uint16_t open_appended_file(StringValue device) {
  StackMark mark = work_stack_mark();
  StringValue name = text_trim(list_item(device, ' ', 1), trim::both);
  // Copied out because the release on the next line gives up the work-stack text.
  std::string text(sv_view(name));
  work_stack_release(mark);
  std::string::size_type dot = text.rfind('.');
  // A colon anywhere rules the file route out, so "LPT1:" and "C:\a.txt" both take the ordinary
  // one, while "a.TXT /x" is appended to.
  if (dot == std::string::npos || text.find(':') != std::string::npos) return kFileChannelCount;
  std::string extension = text.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension != "txt") return kFileChannelCount;
  std::uint16_t handle = file_open(sv(text), file_mode::append | file_mode::quiet);
  return handle < kFileChannelCount ? handle : kFileChannelCount;
}

// On true the caller owns both the channel and the file handle and must close both, even when
// channel->error is set. On false nothing is left open.
bool appended(StringValue device, std::uint16_t* handle, OutputChannel* channel) {
  *handle = open_appended_file(device);
  if (*handle >= kFileChannelCount) return false;
  StackMark mark = work_stack_mark();
  *channel = open_stream_channel(*handle, text_trim(list_item(device, ' ', 1), trim::both));
  work_stack_release(mark);
  // A file of documents one after another: no pages.
  channel->lines_per_page = 0;
  publish_channel(channel);
  return true;
}
}  // namespace

bool till_can_print() { return true; }

ResultCode till_print_document(StringValue device, StringValue template_name, StringValue settings,
                               StringValue condition, StringValue range_key) {
  std::uint16_t handle = 0;
  OutputChannel channel{};
  if (!appended(device, &handle, &channel))
    return print_document(device, template_name, settings, condition, range_key, 0, sv(""), sv(""), nullptr);
  ResultCode code = channel.error;
  if (!code) code = print_document(device, template_name, settings, condition, range_key, 0, sv(""), sv(""), &channel);
  // Codes up to 122 count as success, so the document is finished; a failure in finishing then
  // replaces the code.
  if (code <= 122) {
    ResultCode finished = finish_channel(&channel);
    if (finished) code = finished;
  }
  // The channel writes through the file handle, so it is closed first.
  close_channel(&channel);
  file_close(handle);
  return code;
}

ResultCode till_print_text_file(StringValue device, StringValue file) {
  std::uint16_t handle = 0;
  OutputChannel channel{};
  if (!appended(device, &handle, &channel)) return print_text_file(device, file, sv(""));
  ResultCode code = channel.error;
  // The input is not opened when the channel failed; kFileChannelCount then stands for "no input"
  // and keeps the close below from running.
  std::uint16_t input = code ? kFileChannelCount : file_open(file, file_mode::read_only | file_mode::quiet);
  if (!code && input >= kFileChannelCount) code = rc::file_not_found;
  while (!code) {
    StackMark mark = work_stack_mark();
    StringValue line = file_read_line_value(input);
    // The end of the file is told by a null pointer, not by a length of 0.
    if (!line.pointer) {
      work_stack_release(mark);
      break;
    }
    code = write_channel(&channel, line);
    if (!code) code = write_channel(&channel, sv("\r\n"));
    work_stack_release(mark);
  }
  if (input < kFileChannelCount) file_close(input);
  close_channel(&channel);
  file_close(handle);
  return code;
}

ResultCode till_send_bytes(StringValue device, StringValue bytes) {
  std::uint16_t handle = 0;
  OutputChannel channel{};
  if (appended(device, &handle, &channel)) {
    // Drawer bytes are for the printer itself: no letter translation, no code expansion.
    ResultCode code = channel.error ? channel.error : write_channel_raw(&channel, bytes);
    close_channel(&channel);
    file_close(handle);
    return code;
  }
  channel = open_channel(device);
  if (channel.error) return channel.error;
  ResultCode code = write_channel_raw(&channel, bytes);
  ResultCode closed = close_channel(&channel);
  // A write error wins over an error in closing, as it came first.
  return code ? code : closed;
}

StringValue till_document_part(StringValue spec, std::uint16_t n) { return document_spec_part(spec, n); }
#else
// Without the output layer nothing is printed and the calls report success.
bool till_can_print() { return false; }
ResultCode till_print_document(StringValue, StringValue, StringValue, StringValue, StringValue) { return 0; }
ResultCode till_print_text_file(StringValue, StringValue) { return 0; }
ResultCode till_send_bytes(StringValue, StringValue) { return 0; }
StringValue till_document_part(StringValue spec, std::uint16_t n) {
  return text_trim(list_item(spec, ',', n), trim::both);
}
#endif

// The printer in WPR$ wins unless it is blank or cannot be read. With "P1" there and the device
// "P2 /x", the result is "P1 /x"; without WPR$ it is "P2 /x".
StringValue ticket_device(StringValue spec) {
  StackMark mark = work_stack_mark();
  StringValue device = till_document_part(spec, 1);
  StringValue printer = variable_read_value(sv("WPR$"));
  if (!string_value_code(printer)) {
    printer = text_trim(printer, trim::both);
    if (printer.length) {
      // The printer keeps the switches of the document text's device (a ticket has no pages).
      std::string text(sv_view(printer));
      std::string spec_device(string_value_code(device) ? "" : sv_view(device));
      // The blank is part of the search, so a slash inside the device name is not taken for a
      // switch.
      std::string::size_type switches = spec_device.find(" /");
      if (switches != std::string::npos) text += spec_device.substr(switches);
      // If the joined text does not fit on the work stack, the printer is returned without the
      // switches.
      if (work_stack_push(sv(text))) return work_stack_return(mark, printer);
      return work_stack_return(mark, work_stack_top());
    }
  }
  return work_stack_return(mark, device);
}
