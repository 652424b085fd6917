#pragma once
// The common frame of the fuzz targets. Each input runs in a runtime brought up for it alone
// (memory pool and work stack, environment store, value tables, system variables) and taken down
// after it, so no input sees the state of another and every finding replays from its file alone.
// After an input the frame checks what the runtime promises of every reader of outside text: the
// work stack is back at the mark taken before the input, and once the stores are down no pool
// block is left. A broken promise aborts, which libFuzzer reports as a crash with the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/string_value.h"

// Brings the runtime stores up for one input and takes the work-stack mark.
void fuzz_begin();
// Checks the work stack against the mark, takes the stores down and checks that no block is left.
void fuzz_end();
// The input as a runtime text pointing at the input (cut to 65,535 bytes).
StringValue fuzz_text(const std::uint8_t* data, std::size_t size);
// The input cut at its first NUL into two texts (the second empty when there is none).
void fuzz_split(const std::uint8_t* data, std::size_t size, std::string* first, std::string* second);
// A private folder of this process (made on first use, in TMPDIR); its OS path and runtime form.
const std::string& fuzz_folder();
std::string fuzz_folder_windows();
// Writes bytes as a file of the private folder (replacing it).
void fuzz_write_file(const std::string& name, const std::uint8_t* data, std::size_t size);
void fuzz_write_file(const std::string& name, const std::string& bytes);
// Aborts with a message on stderr (a finding).
[[noreturn]] void fuzz_fail(const char* what);
