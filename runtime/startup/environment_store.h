#pragma once
// EnvironmentStore: one 65,535-byte pool block (owner tag 1) of 39 numbered
// groups of variable-length byte-string entries, addressed by (group, entry).
// Groups 0..36 also work as stacks (top = last entry), 37 and 38 as queues
// (top = first entry). Texts returned by env_read and env_top point into the
// store and stay valid only until the next change of the store.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace env {
constexpr std::uint32_t block_size = 65535;
constexpr std::uint16_t group_count = 39;
constexpr std::uint16_t max_entries = 2048;
constexpr std::uint32_t text_capacity = block_size - (group_count + max_entries) * 2;  // 61,361
constexpr std::uint16_t first_queue_group = 37;

// Group 0: the run's settings.
constexpr std::uint16_t settings = 0;
constexpr std::uint16_t locale = 0;         // (0, 0) locale texts
constexpr std::uint16_t command_line = 1;   // (0, 1) normalised command line
constexpr std::uint16_t apname = 2;         // (0, 2) application name[:second part]
constexpr std::uint16_t apdesc = 3;         // (0, 3) application description
constexpr std::uint16_t langmodule = 4;     // (0, 4) language code
constexpr std::uint16_t docpath = 5;        // (0, 5) document folder list
constexpr std::uint16_t data_root = 6;      // (0, 6) data root folder
constexpr std::uint16_t helppath = 7;       // (0, 7) help folder
constexpr std::uint16_t funclist = 8;       // (0, 8) function list
constexpr std::uint16_t butlabels = 9;      // (0, 9) button labels
constexpr std::uint16_t maskparms = 10;     // (0, 10) mask parameters
constexpr std::uint16_t database = 11;      // (0, 11) host,dbname,user,password

// Numbered groups.
constexpr std::uint16_t file_names = 1;     // (1, n) logical name of data file n + 1
constexpr std::uint16_t file_folders = 2;   // (2, n) folder of data file n + 1
constexpr std::uint16_t field_names = 3;    // (3, n) dictionary field n
constexpr std::uint16_t relations = 4;      // (4, n) relation texts of data file n + 1
constexpr std::uint16_t record_buffers = 6; // (6, n) record buffer of data file n + 1
constexpr std::uint16_t misc = 9;           // group 9
constexpr std::uint16_t language_texts = 2; // (9, 2) loaded language texts
constexpr std::uint16_t error_detail = 9;   // (9, 9) pending error detail
constexpr std::uint16_t log_path = 10;      // (9, 10) log file path
constexpr std::uint16_t aux = 31;
constexpr std::uint16_t scrbuf = 32;
constexpr std::uint16_t fsel = 33;
constexpr std::uint16_t wret = 34;
constexpr std::uint16_t fnparm = 35;
constexpr std::uint16_t usrfil = 36;
constexpr std::uint16_t fileln = 37;
constexpr std::uint16_t usrfif = 38;
// env_count of this number gives the total of groups 30..38.
constexpr std::uint16_t stack_total = 39;
}  // namespace env

// Allocates and clears the block (freeing a previous one); 159 (origin 1) when the layout does not fit, 145 without memory.
ResultCode env_init();
// Frees the block when it is still allocated; the store then reads as empty and refuses writes.
void env_free();
// The store's pool block, or null when it is not allocated (for the pool end check).
void* env_block();
// Whether the store is allocated and usable.
bool env_ready();
// Text of (group, entry); the empty text for an entry that was never written or a bad address.
StringValue env_read(std::uint16_t group, std::uint16_t entry);
// Stores a copy of value (which may lie inside the store); 159 when it does not fit, the value's code for an error value.
ResultCode env_write(std::uint16_t group, std::uint16_t entry, StringValue value);
// Removes an entry, moving later entries of its group down; 0 for an empty group.
ResultCode env_delete(std::uint16_t group, std::uint16_t entry);
// Number of entries of a group; env::stack_total gives the total of groups 30..38; 0 for a bad group.
std::uint16_t env_count(std::uint16_t group);
// Top entry: the last of groups 0..36, the first of 37 and 38 (empty text when the group is empty).
StringValue env_top(std::uint16_t group);
// Removes the top entry; 0 when the group is empty.
ResultCode env_pop(std::uint16_t group);
// Appends a new last entry.
ResultCode env_push(std::uint16_t group, StringValue value);
// The top entry copied onto the work stack, then popped (the pop's or the copy's error otherwise).
StringValue env_take(std::uint16_t group);
// Pops until the group holds at most n entries.
ResultCode env_pop_to(std::uint16_t group, std::uint16_t n);
// Entries and text bytes in use over all groups (for tests and diagnostics).
std::uint16_t env_entries_in_use();
std::uint16_t env_text_bytes_in_use();
// Number of a name of the expression name table ("cmdline" 1, "fileln" 37, "noprint" 0x2000, ...),
// compared without case; 0xFFFF when the name is not in the table.
std::uint16_t env_name_number(StringValue name);
