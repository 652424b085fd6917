#pragma once
// Update relations: numbered lists of statements per data file, read from the
// application's relation-update file («<prefix>RELUP.DAT», or «<prefix>RELUPSQL.DAT»
// while _AUXSTAT has bit 0x800), run after a record store with _SGN +1 (apply, on the
// stored record) or -1 (revert, on the record as it was read). Lines: two digits of
// the data file number, two digits of the update number u, then a statement; lines
// of one file and number form one list joined with ";". Update 0 applies to every
// record, the others when a selector names them.
//
// The lists live in environment group 7; the lists of one file occupy consecutive
// entries, update number u in entry first + u.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace store_flag {
constexpr std::uint16_t apply = 0x0100;        // run the statements with _SGN = +1 on the stored record
constexpr std::uint16_t revert = 0x0200;       // run them with _SGN = -1 on the record as read
constexpr std::uint16_t store = 0x0400;        // with the two above: 0x0500 insert, 0x0600 delete, 0x0700 update
constexpr std::uint16_t blank_check = 0x0800;  // leave blank records alone; an insert meeting an existing key 1 gives 5
constexpr std::uint16_t no_statements = 0x1000;
constexpr std::uint16_t operation_mask = 0x0700;
constexpr std::uint16_t insert = 0x0500;
constexpr std::uint16_t erase = 0x0600;
constexpr std::uint16_t update = 0x0700;
}  // namespace store_flag

constexpr std::uint16_t kUpdateRelationGroup = 7;
constexpr std::uint16_t kNoUpdateRelations = 0xFFFF;
constexpr ResultCode kStoreRefusedKey = 5;  // "Clave incorrecta": the key already exists

// Reads the file's lists unless they are loaded or the option is "NONE"; a missing file loads nothing. 0 or a failure.
ResultCode load_update_relations(std::uint16_t file, StringValue relation_option);
// Cuts group 7 back to count entries; every file whose lists lay above it has none loaded any more.
ResultCode unload_update_relations(std::uint16_t file, std::uint16_t count);
// Forgets every file's lists without touching the store (a new store, shutdown, tests).
void update_relations_forget();
// First group-7 entry of the file's lists, kNoUpdateRelations while none are loaded.
std::uint16_t update_relations_first(std::uint16_t file);
// Number of lists loaded for the file (its highest update number + 1), 0 when none.
std::uint16_t update_relations_count(std::uint16_t file);
// The statements that apply to the current record: list 0 and every number the selector's value names, joined with ";".
StringValue select_update_statements(std::uint16_t file, StringValue selector);
// The selector passed by stores of a screen: "NONE" empty, empty text by what was loaded above mark, else the text.
StringValue update_selector(StringValue selector_text, std::uint16_t group_mark);
// 1 when the working record counts as blank for the check expression (or its key 1 is blank), 0 when not, or a failure.
ResultCode record_is_blank_for(std::uint16_t file, StringValue check_expression);
// Runs statements in the apply (0x0100) or revert (0x0200) direction when _UPSTAT has bit 1; 0 or a failure.
ResultCode run_update_statements(std::uint16_t direction, std::uint16_t file, StringValue statements);
// Inserts, updates or deletes the record (store_flag bits) and runs its update relations; 0, 5 or the first failure.
ResultCode store_record_with_updates(std::uint16_t flags, std::uint16_t file, StringValue selector,
                                     StringValue check_expression);
