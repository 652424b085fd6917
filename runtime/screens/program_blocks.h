#pragma once
// How the forms layer reaches program files: reading the lines of a numbered block, and the parameter
// block put on the option stack for the time a screen is built. The program-file module lives above
// this layer, so the start-up installs these functions; without them no program screen can load (164).
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Called with the text of each line of a block, in file order; false stops the reading.
using ProgramBlockLine = bool (*)(StringValue text, void* context);

struct ProgramBlockAccess {
  // name + "." + the extension of a runtime file type (1 "PPN", 2 "PAN"), found in the document folders.
  StringValue (*file_name)(StringValue name, std::uint16_t type);
  // The block's lines in a line format; their number, or 0xFFFF when the file cannot be opened or no line matched.
  std::uint16_t (*read_block)(StringValue file, std::uint16_t format, std::uint16_t block, ProgramBlockLine line, void* context);
  // Pushes the block (lines joined with ":") onto the option stack, an empty text when it is missing.
  std::uint16_t (*push_parameters)(StringValue file, std::uint16_t format, std::uint16_t block);
  // Pops what push_parameters pushed.
  ResultCode (*pop_parameters)();
};

// Installs the functions (null removes them); the record must outlive its use.
void set_program_block_access(const ProgramBlockAccess* access);
const ProgramBlockAccess* program_block_access();
