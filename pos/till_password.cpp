/*
 * Checks and converts the administrator password, with the variable PSW$ as its state, read afresh
 * for each check. is_password_hash decides which form the stored text has, and
 * admin_password_matches handles both, so a check works before and after secure_admin_password has
 * run. That conversion replaces the variable first and then the files; when it finds a hash
 * already there, it changes nothing.
 */
#include "pos/till_password.h"

#include <cstring>
#include <string>

#include "platform/crypto/password_hash.h"
#include "pos/pos_constants.h"
#include "pos/till_admin.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/text_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables.h"
#include "runtime/expr/variables_file.h"
#include "runtime/startup/app_paths.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/environment_store.h"

namespace {

// The text may lie on the work stack, so callers set a mark first and release it only when done
// with the text. A variable that cannot be read counts as no password.
StringValue stored_password() {
  StringValue value = variable_read_value(sv("PSW$"));
  return string_value_code(value) ? sv("") : text_trim(value, trim::both);
}

// Only a matching pair is removed: 'abc' of length 5 becomes abc, while a lone quote stays.
StringValue unquoted(StringValue text) {
  if (text.length >= 2 && (text.pointer[0] == '"' || text.pointer[0] == '\'') &&
      text.pointer[text.length - 1] == text.pointer[0])
    return string_value_slice(text, 1, static_cast<std::uint16_t>(text.length - 2));
  return text;
}
}  // namespace

bool is_password_hash(StringValue text) { return text.pointer && password_is_hash(text.pointer, text.length); }

bool admin_password_set() {
  StackMark mark = work_stack_mark();
  bool set = stored_password().length != 0;
  work_stack_release(mark);
  return set;
}

StringValue hash_admin_password(StringValue password) {
  StackMark mark = work_stack_mark();
  std::string clear(sv_view(text_trim(password, trim::both)));
  char hash[kPasswordHashRoom];
  bool hashed = password_hash(clear.data(), clear.size(), hash);
  password_forget(clear.data(), clear.size());
  // The hash sits in a local array, so it outlives this release and can then be pushed as the
  // result, which the caller releases.
  work_stack_release(mark);
  if (!hashed) return string_value_error(rc::out_of_memory);
  if (work_stack_push(sv(hash))) return string_value_error(rc::out_of_memory);
  return work_stack_top();
}

bool admin_password_matches(StringValue typed) {
  StackMark mark = work_stack_mark();
  StringValue stored = stored_password();
  bool matches = true;
  if (stored.length) {
    std::string given(sv_view(unquoted(typed)));
    if (is_password_hash(stored)) {
      std::string hash(sv_view(stored));
      matches = password_verify(hash.c_str(), given.data(), given.size());
    } else {
      matches = sv_view(stored) == given;
    }
    password_forget(given.data(), given.size());
  }
  work_stack_release(mark);
  return matches;
}

ResultCode secure_admin_password() {
  StackMark mark = work_stack_mark();
  StringValue stored = stored_password();
  if (!stored.length || is_password_hash(stored)) return work_stack_release(mark), 0;
  StringValue hash = hash_admin_password(stored);
  ResultCode code = string_value_code(hash);
  // variables_save gets a name but no value, so PSW$ must hold the hash before a file is written.
  if (!code) code = variable_assign(sv("PSW$"), hash);
  // Every configuration file read at start that assigns the password gets the hash instead.
  for (char item : kPosStartupItems) {
    if (code) break;
    StackMark item_mark = work_stack_mark();
    StringValue entry = list_item(sv(kPosConfigurationFiles), ',', static_cast<std::uint16_t>(item));
    std::string cleaned(sv_view(entry));
    std::string::size_type prefix = cleaned.find("%APPPATH_DATA%\\");
    // 15 is the length of the prefix with its backslash; the rest is looked up in the document
    // folders.
    if (prefix != std::string::npos) cleaned.erase(prefix, 15);
    StringValue name = expand_path_names(list_item(sv(cleaned), ';', 1));
    StringValue path = string_value_code(name) ? name : find_in_folders(env_read(env::settings, env::docpath), name);
    if (!string_value_code(path) && path.length) {
      StringValue text = read_file_joined(path, sv(";"));
      // A file that is not found, cannot be read or lacks PSW$ (0xFFFF) is skipped without an
      // error.
      if (!string_value_code(text) && text_find_text(text, sv("PSW$"), false) != 0xFFFF)
        code = variables_save(path, sv("PSW$"));
    }
    work_stack_release(item_mark);
  }
  work_stack_release(mark);
  return code;
}
