#pragma once
// The printer table "QZPRNP00.DAT": per printer, the escape sequences that replace the ten
// printer control characters, a default width and a default page length.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

constexpr char kPrinterTableName[] = "QZPRNP00.DAT";
// Bytes skipped at the start of the file, bytes per record, bytes per code, codes per record.
constexpr std::uint16_t kPrinterTableHeader = 160;
constexpr std::uint16_t kPrinterRecordSize = 96;
constexpr std::uint16_t kPrinterCodeSize = 8;
constexpr std::uint16_t kPrinterCodeCount = 12;
// Codes 10 and 11: default width and lines per page (their first byte).
constexpr std::uint16_t kPrinterCodeWidth = 10;
constexpr std::uint16_t kPrinterCodeLines = 11;
// The ten control characters, in the order of codes 0 to 9.
extern const char kPrinterControlCharacters[];  // 0x0F 0x12 0x0E 0x14 0x10 0x11 0x1C 0x1D 0x1E 0x1F

// Loads the table once (environment entry 9/0): the built-in record 0, then the file's records.
// 0, or the store's code; a missing or short file leaves record 0 alone.
ResultCode printer_table_load();
// Code 0..11 of printer index (a missing record uses record 0), trailing NUL bytes removed;
// points into the store. An error value 163 for a code outside 0..11.
StringValue printer_code(std::uint16_t code, std::uint16_t printer_index);
// Position 0..9 of a control character in kPrinterControlCharacters, 0xFFFF for any other byte.
std::uint16_t printer_control_index(char c);
