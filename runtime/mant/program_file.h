#pragma once
// Program files: text files whose lines belong to numbered blocks. The line
// format says where a line carries its block number and its text:
//   0 and 5: no number (every line is block 0), the whole line
//   1: characters 1-2, text from character 4     2: characters 2-3, text from 4 without the last
//   3: characters 1-4, text from character 6     4: characters 1-2, text from character 3
//   6: characters 1-5, the whole line
// Blanks in the number field count as zeros; any other non-digit there makes the line belong to no block.
#include <cstdint>

#include "runtime/core/string_value.h"

constexpr std::uint16_t kParameterBlockFormat = 1;

// The block number and the text part of a line (pointing into it); false when it belongs to no block.
bool block_line_parts(StringValue line, std::uint16_t format, std::uint16_t* block, StringValue* text);
// name + "." + the extension of a runtime file type, found in the document folders (a new work-stack
// text; the name with its extension when no folder holds it).
StringValue program_file_name(StringValue name, std::uint16_t type);
// Opens a program file for reading, trying the document folders when the name has no folder part;
// the channel, or 0xFFFF.
std::uint16_t open_program_file(StringValue name);

// Called with the text of each line of the block, in file order; false stops the reading.
using BlockLineFunction = bool (*)(StringValue text, void* context);
// Reads the block's lines; the number of lines handed over, or 0xFFFF when the file cannot be opened
// or no line matched.
std::uint16_t read_block_lines(StringValue file, std::uint16_t format, std::uint16_t block, BlockLineFunction function,
                               void* context);
// Appends the texts of the block's lines to an environment group (normally 37, the line queue);
// the number of lines, or 0xFFFF when the file cannot be opened or no line matched.
std::uint16_t load_block_lines(StringValue file, std::uint16_t format, std::uint16_t block, std::uint16_t group);
