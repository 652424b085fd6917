/*
 * Finds the wording for a message number and the language variant of a file name. A message goes
 * to the language file first, which is loaded on the first lookup, then to the default text
 * written behind the number, and last to the built-in catalogue. File names take another route:
 * the language code in the settings gives a position in one list, and the same position in a
 * second list gives the suffix.
 */
#include "runtime/startup/message_catalogue.h"

#include <string>
#include <string_view>

#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/builtin_messages.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/language_file.h"

const char kLanguageList[] = "EN,ES,FR,DE,IT";
const char kLanguageSuffixList[] = "_en,_es,_fr,_de,_it";

std::uint16_t message_number(StringValue number) {
  // 0 also stands for "no number", so "0000" and "12" both skip the language file and the default
  // text.
  if (!number.pointer || number.length < 4) return 0;
  std::uint16_t value = 0;
  for (int i = 0; i < 4; ++i) {
    char c = number.pointer[i];
    if (c < '0' || c > '9') return 0;
    value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return value;
}

StringValue message_text(StringValue number) {
  if (string_value_code(number) != 0) return number;
  std::uint16_t n = message_number(number);
  if (language_file_state() == language_state::not_tried) load_language_file();
  if (n != 0 && language_file_state() == language_state::loaded) {
    // A number outside the numbers the file covers goes on as if no file were loaded.
    StringValue loaded = language_loaded_text(n);
    // The pointer decides, not the length: an empty text from the file counts as found and hides
    // the default.
    if (loaded.pointer) return loaded;
  }
  if (n != 0 && number.length > 4) return string_value_slice(number, 5, 0xFFFF);
  return builtin_message_text(number);
}

std::uint16_t language_index() {
  StringValue code = env_read(env::settings, env::langmodule);
  if (code.length == 0) return 0;
  return list_find(sv(kLanguageList), ',', code);
}

namespace {
// Inserts suffix in front of the first extension of name (the part after the last "\").
std::string with_suffix(std::string_view name, std::string_view suffix) {
  std::size_t folder_end = name.find_last_of("\\/");
  std::size_t base_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot < base_start) return std::string(name) + std::string(suffix);
  // Works back from the last dot until the base name has none: "A.B.C" goes to "A.B", then to "A",
  // which becomes "A_es" and gets ".B" and ".C" back.
  std::string before = with_suffix(name.substr(0, dot), suffix);
  return before + "." + std::string(name.substr(dot + 1));
}
}  // namespace

StringValue localised_file_name(StringValue name, std::int16_t index) {
  if (string_value_code(name) != 0) return name;
  std::uint16_t language = index == -1 ? language_index() : static_cast<std::uint16_t>(index < 0 ? 0 : index);
  StringValue suffix = list_item(sv(kLanguageSuffixList), ',', language);
  if (language == 0 || suffix.length == 0) return name;
  StackMark mark = work_stack_mark();
  std::string result = with_suffix(sv_view(name), sv_view(suffix));
  if (result.size() > 0xFFFF) return work_stack_return(mark, string_value_error(rc::string_too_long));
  return work_stack_return(mark, sv(result));
}
