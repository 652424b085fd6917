#pragma once
// Record buffers: environment group 6, entry file - 1, 2 * L bytes. Buffer 1
// (the first half) is the working record that field writes change and that
// inserts and updates store; buffer 2 (the second half) is the record as last
// read; buffer 3 names both halves. A buffer whose size does not match the
// file's record length gives 169.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct FieldReference;

namespace record_half {
constexpr std::uint16_t working = 1;
constexpr std::uint16_t as_read = 2;
constexpr std::uint16_t both = 3;
}  // namespace record_half

// Gives the file (resolved) its buffers: 2 * L blanks.
ResultCode record_buffer_reset(std::uint16_t file);
// The 2 * L bytes of a file's buffers in the store (valid until the store changes), null when missing or mis-sized.
char* record_buffer_bytes(std::uint16_t file);
// Buffer 1, 2 or 3 of a file (pointing into the store); 169 when the buffers do not fit the record length.
StringValue record_buffer(std::uint16_t file, std::uint16_t which);
// Fills both buffers with blanks; with mark non-zero the file's status becomes 3 (cleared).
ResultCode clear_record(std::uint16_t file, std::uint16_t mark);
// 1 when buffer 1 differs from buffer 2, else 0 (169 for missing buffers).
ResultCode record_changed(std::uint16_t file);
// Direction 1 copies buffer 1 into buffer 2, direction 2 buffer 2 into buffer 1.
ResultCode copy_record_buffer(std::uint16_t file, std::uint16_t direction);
// The field's bytes from buffer 1, 2 (3 means 1) as a new work-stack text; 168 for a bad field.
StringValue read_field(std::uint16_t file, std::uint16_t field, std::uint16_t which);
// Formats text for the field's type and width and stores it in buffer 1; 151 (origin 13) when it does not fit.
ResultCode write_field(std::uint16_t file, std::uint16_t field, StringValue text);
// write_field for a reference «field{file}».
ResultCode write_field_by_reference(StringValue reference, StringValue text);
