/*
 * Connects the expression language to the data files, so that an expression can parse a field
 * reference, ask its type, and read or write it in the working record.
 */
#include "runtime/data/expression_fields.h"

#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/record_field_access.h"

namespace {
ResultCode resolve(StringValue reference, std::uint16_t* file, std::uint16_t* field) {
  const FieldReference parsed = field_reference(reference);
  *file = parsed.file;
  *field = parsed.field;
  return parsed.code;
}

StringValue read_working(std::uint16_t file, std::uint16_t field) {
  return read_field(file, field, record_half::working);
}
}  // namespace

void expression_fields_install() {
  // Static, so that the address passed on stays good after this returns.
  static const RecordFieldAccess access{resolve, field_type, read_working, write_field_by_reference};
  record_field_access_install(&access);
}
