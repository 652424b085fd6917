#pragma once
// The option stack: environment group 31, whose top entry is the current
// option text. Program blocks are pushed by load_parameter_block and popped by
// drop_parameter_block; every push is paired with a pop on every path.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// The current option text (pointing into the store; empty when the stack is empty).
StringValue current_option_text();
// Pushes an option text; 0 or the store's code.
ResultCode push_option_text(StringValue options);
// The block's lines joined with ":" pushed onto group 31; the number of lines, or 0xFFFF when the
// file cannot be read or the block has no lines (nothing is pushed then).
std::uint16_t load_parameter_block(StringValue file, std::uint16_t format, std::uint16_t block);
// As load_parameter_block, but an empty option text is pushed when the block is missing (0 lines).
std::uint16_t load_parameter_block_or_empty(StringValue file, std::uint16_t format, std::uint16_t block);
// Pops the current option text; 0 also when the stack is empty.
ResultCode drop_parameter_block();
// Number of option texts on the stack.
std::uint16_t option_stack_depth();
