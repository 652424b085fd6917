#pragma once
// What the till prints: documents from templates (ticket, register, summaries) and raw bytes
// (the drawer code) on a device, through the runtime's output channels.
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Whether this build carries the output layer (documents are printed).
bool till_can_print();
// Prints a template on a device with settings, record condition and range key; 0..122 success.
ResultCode till_print_document(StringValue device, StringValue template_name, StringValue settings,
                               StringValue condition, StringValue range_key);
// Prints a text file line by line on a device.
ResultCode till_print_text_file(StringValue device, StringValue file);
// Opens the device, writes the bytes and closes it; errors are not reported (the result says).
ResultCode till_send_bytes(StringValue device, StringValue bytes);
// Part n (1 device, 2 template) of a document specification "device,template".
StringValue till_document_part(StringValue spec, std::uint16_t n);
// The device of the ticket documents: the printer the configuration names (WPR$) with the switches
// of the document text's device, else that device.
StringValue ticket_device(StringValue spec);
