#include "pos/till_output.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables.h"

#if __has_include("runtime/output/print_document.h")
#include "runtime/output/output_channel.h"
#include "runtime/output/print_document.h"
#define TILL_HAS_OUTPUT 1
#else
#define TILL_HAS_OUTPUT 0
#endif

#if TILL_HAS_OUTPUT
bool till_can_print() { return true; }

ResultCode till_print_document(StringValue device, StringValue template_name, StringValue settings,
                               StringValue condition, StringValue range_key) {
  return print_document(device, template_name, settings, condition, range_key, 0, sv(""), sv(""), nullptr);
}

ResultCode till_print_text_file(StringValue device, StringValue file) { return print_text_file(device, file, sv("")); }

ResultCode till_send_bytes(StringValue device, StringValue bytes) {
  OutputChannel channel = open_channel(device);
  if (channel.error) return channel.error;
  ResultCode code = write_channel(&channel, bytes);
  ResultCode closed = close_channel(&channel);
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

StringValue ticket_device(StringValue spec) {
  StackMark mark = work_stack_mark();
  StringValue printer = variable_read_value(sv("WPR$"));
  if (!string_value_code(printer)) {
    printer = text_trim(printer, trim::both);
    if (printer.length) return work_stack_return(mark, printer);
  }
  return work_stack_return(mark, till_document_part(spec, 1));
}
