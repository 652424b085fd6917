#pragma once
// Reading the data dictionary ("<prefix>DICC.DAT") and the relations file
// ("<prefix>REL.DAT") into the dictionary's tables, line by line.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// What a dictionary file being read carries from line to line.
struct DictionaryLoadState {
  std::uint16_t base;           // key and relation lines address file base + r + 1
  std::uint16_t last_category;  // category of the last line handled (0 file/field, 1 key, 2 relation)
  std::uint16_t depth;          // include nesting (the runtime's own dictionary is 0)
  StringValue folders;          // document folder list, for includes
};

extern const char kDictionaryFileNames[];  // "DICC.DAT,REL.DAT,RELUP.DAT,RELUPSQL.DAT,MENU.PPN"

// Loads the dictionary and then the relations of prefix from the folder list; 164 (origin 18,
// detail "name [folders]") when the dictionary is not found. The first failing definition ends it.
ResultCode load_dictionary(StringValue folders, StringValue prefix, StringValue default_folder);
// Handles one line of a dictionary file (category by its two-digit type); 0 or the definition's code.
ResultCode dictionary_load_line(StringValue line, DictionaryLoadState* state);

// The type letters a field line may give in column 13 (a character below "A" counts as "N").
extern const char kFieldTypeLetters[];  // "ABCDFLNPV0123456789"
namespace field_line_fault {
constexpr std::uint16_t none = 0;
constexpr std::uint16_t width = 1;  // columns 9 to 11 are not three digits from 001 to 999
constexpr std::uint16_t type = 2;   // column 13 is a NUL or a letter ("A" and above) not in kFieldTypeLetters
}  // namespace field_line_fault
// What is wrong with a field line (a category-0 line without "*"); the loader refuses any fault
// with 163 and the "<file>:<line>" detail. Columns 2 to 8 and 12 and the name are not judged.
std::uint16_t dictionary_field_line_fault(StringValue line);
