#pragma once
// Path texts in the runtime's Windows form ("\" separators, optional drive):
// joining, splitting, resolving relative paths and naming files by kind or type.
// Every text result is a new work-stack entry unless said otherwise.
#include <cstdint>

#include "runtime/core/string_value.h"

namespace path_mask {
constexpr std::uint16_t drive = 1;      // up to and including ":"
constexpr std::uint16_t folder = 2;     // between the drive and the last "\"
constexpr std::uint16_t name = 4;       // file name without extension
constexpr std::uint16_t extension = 8;  // after the last "."
constexpr std::uint16_t folder_of_file = drive | folder;             // 3
constexpr std::uint16_t without_extension = drive | folder | name;   // 7
}  // namespace path_mask

// File kinds of the list ",FD,DIR,NDX,TMP,TXT" (+ 0x80: extension in small letters).
namespace file_kind {
constexpr std::uint16_t data = 2;
constexpr std::uint16_t index = 3;
constexpr std::uint16_t index_compatible = 4;
constexpr std::uint16_t temporary = 5;
constexpr std::uint16_t text = 6;
constexpr std::uint16_t small_letters = 0x80;
}  // namespace file_kind

// Runtime file types: item n of "PPN,PAN,STP,DAT,DAT,PDC,PRX,QZA,PMT,PDF,TXT,PDI,HLP,CFG".
namespace file_type {
constexpr std::uint16_t program = 1;
constexpr std::uint16_t screen = 2;
constexpr std::uint16_t data = 4;
constexpr std::uint16_t template_file = 6;
constexpr std::uint16_t pdf = 10;
constexpr std::uint16_t help = 13;
constexpr std::uint16_t config = 14;
}  // namespace file_type

extern const char kFileKindList[];  // ",FD,DIR,NDX,TMP,TXT"
extern const char kFileTypeList[];  // "PPN,PAN,STP,DAT,DAT,PDC,PRX,QZA,PMT,PDF,TXT,PDI,HLP,CFG"

// Copy with every "/" turned into "\".
StringValue to_backslashes(StringValue path);
// folder + "\" + name ("/" become "\"); no separator when folder is empty, ends in "\" or name starts with "\".
// An empty name gives the folder (with "/" turned). 146 (recorded, origin 3) when the result is too long.
StringValue join_path(StringValue folder, StringValue name);
// name + "." + extension; the name unchanged when the extension is empty.
StringValue join_extension(StringValue name, StringValue extension);
// Parts of a path selected by path_mask bits (drive, folder, name, extension).
StringValue path_part(StringValue path, std::uint16_t mask);
// The relative path's leading "." and ".." items applied to base, then joined; "\.\" becomes "\".
// A relative path with a drive is returned unchanged.
StringValue resolve_path(StringValue base, StringValue relative);
// name + "." + extension of runtime file type (the name unchanged for an unknown type).
StringValue file_type_name(StringValue name, std::uint16_t type);
// Extension of a file kind (small letters with + 0x80); empty for an unknown kind. Points into a static text.
StringValue file_kind_name(std::uint16_t kind);
