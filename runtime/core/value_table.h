#pragma once
// ValueTable: 24 numbered growable arrays of fixed-size elements in pool blocks.
#include <cstdint>

#include "runtime/core/result_code.h"

namespace table {
constexpr std::uint16_t count = 24;
constexpr std::uint16_t screens_a = 4;
constexpr std::uint16_t screens_b = 5;
constexpr std::uint16_t arrays = 6;
constexpr std::uint16_t integer_variables = 7;
constexpr std::uint16_t number_variables = 8;
constexpr std::uint16_t application = 11;
}  // namespace table

ResultCode value_tables_init();
void* value_table_get(std::uint16_t table, std::uint16_t index);
// Creates or grows the table; null when size differs from its element size.
void* value_table_set(std::uint16_t table, std::uint16_t index, const void* bytes, std::uint16_t size);
ResultCode value_table_delete(std::uint16_t table, std::uint16_t index);
// what 0: element count; 1: element size; 0 for a missing table.
std::uint16_t value_table_info(std::uint16_t table, std::uint16_t what);
void value_table_free(std::uint16_t table);
void value_tables_free_all();
