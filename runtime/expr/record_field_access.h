#pragma once
// How expressions reach the fields of record buffers («field{file}»). Record
// buffers and the dictionary belong to the data layer above; it installs these
// functions at start (expression_fields_install). Until then every field
// reference answers 161, as a file the dictionary does not define.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct RecordFieldAccess {
  // Resolves a reference «field{file}»: 0 with the file and field number, or the error code.
  ResultCode (*resolve)(StringValue reference, std::uint16_t* file, std::uint16_t* field);
  // The field's type letter ("N", "A", ...), 0 when the field does not exist.
  char (*type)(std::uint16_t file, std::uint16_t field);
  // The field's bytes from the working record as a new work-stack text, or {null, code}.
  StringValue (*read)(std::uint16_t file, std::uint16_t field);
  // Formats text for the referenced field and stores it in the working record; 0 or the code.
  ResultCode (*write)(StringValue reference, StringValue text);
};

// Installs the access functions (copied; null removes them).
void record_field_access_install(const RecordFieldAccess* access);
// The installed functions; every member null when none are installed.
const RecordFieldAccess& record_field_access();
// The calls through the installed functions, with the answers above when none are installed.
ResultCode record_field_resolve(StringValue reference, std::uint16_t* file, std::uint16_t* field);
char record_field_type(std::uint16_t file, std::uint16_t field);
StringValue record_field_read(std::uint16_t file, std::uint16_t field);
ResultCode record_field_write(StringValue reference, StringValue text);
