#pragma once
// Relations between data files: how a record of a source file finds its related
// records in a target file. The source's relation texts hold entries
// «<t>R<r>K<k>=<key expression>» separated by ":" (t the target file, r the
// relation number, k the target's key); the expression, evaluated on the
// source's current record, gives the value searched in key k of the target.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace relation_flag {
constexpr std::uint16_t browse = 2;    // accept a greater key and step through records
constexpr std::uint16_t create = 4;    // create the related record when it does not exist
constexpr std::uint16_t no_write = 8;  // do not write; together with create: delete the related record
}  // namespace relation_flag

// _RELRES values set by relation_operation.
namespace relation_result {
constexpr std::int16_t none = 0;
constexpr std::int16_t browsed = 2;
constexpr std::int16_t created = 4;
constexpr std::int16_t deleted = 12;
}  // namespace relation_result

// The target key number written right behind the relation's marker in the source's texts; 0 when absent.
std::uint16_t relation_key_number(std::uint16_t source, std::uint16_t target, std::uint16_t relation);
// The key expression of the relation (pointing into the store or onto the work stack); empty when none.
StringValue relation_expression(std::uint16_t source, std::uint16_t target, std::uint16_t relation);
// Finds the related record and reads, updates, creates, deletes or browses it (relation_flag bits);
// statements run on the related record. A status of the target, or an error (163: no such relation).
ResultCode relation_operation(std::uint16_t source, std::uint16_t target, std::uint16_t relation, std::uint16_t flags,
                              StringValue statements);
