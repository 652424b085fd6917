#pragma once
// The fields of a template line: each piece of the literal is the picture of one field, filled
// with its expression's value (or, on a detail line over a data file, the record's field).
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct OutputChannel;
struct TemplateLine;

// The mask of a piece: a numeric picture ",.###" gets _DX decimals (_PRECIS when _DX is 0),
// ",.n" the runtime's numeric format n; other pieces are their own mask. New work-stack text.
StringValue picture_mask(StringValue piece);
// A value through a piece: blanks of the piece's width for an empty value, else the mask filled.
StringValue field_text(StringValue piece, StringValue value);
// Writes the line's fields (a line without marker: its literal text). record_file non-zero lets
// an empty expression i take field i of that file's record. With TOTALBASE% n each field's value is
// added to accumulator n + i - 1. 0, the channel's error, or a field's code of 128 or more.
ResultCode write_line_fields(OutputChannel* channel, const TemplateLine& line, std::uint16_t record_file);
