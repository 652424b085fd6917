#pragma once
// The document run: fills a print template from expressions and data-file records and writes
// the lines into an output channel, one document per selected record.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct OutputChannel;

// Prints one document (device string, template, settings list, record condition, range key,
// input text file handle (0 none), caller's text, extra runs expression). With channel given the
// device is ignored and the channel is left open. 0..122 success; 127 when the precondition
// (settings item 1) is false or no record is selected; 164 for a missing or unnamed template.
ResultCode print_document(StringValue device, StringValue template_name, StringValue settings, StringValue condition,
                          StringValue range_key, std::uint16_t input_file, StringValue text, StringValue extra_runs,
                          OutputChannel* channel);
// Prints a text file: every line followed by CR LF when template is empty, otherwise the template
// with the file as input file (its first line pushed onto group 30). 164 when the file cannot be read.
ResultCode print_text_file(StringValue device, StringValue file, StringValue template_name);
// Part n of a document specification "device,template" (n 1 device, 2 template; a single item is
// the template); a part naming a text variable gives its value, others are trimmed. 163 for other n.
StringValue document_spec_part(StringValue spec, std::uint16_t n);
// The text a document run carries for its template (empty outside a run).
StringValue print_document_text();
