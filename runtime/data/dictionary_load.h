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
