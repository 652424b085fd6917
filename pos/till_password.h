#pragma once
// The administrator password PSW$, kept only as a salted Argon2id hash string (libsodium's
// crypto_pwhash_str). A configuration file that still holds a clear password is rewritten
// with its hash at start; the prompt compares what is typed against the hash.
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Whether PSW$ (blanks removed at both ends) is set.
bool admin_password_set();
// Whether the typed text (quotes removed) is the password; true when none is set.
bool admin_password_matches(StringValue typed);
// The hash string of a password (blanks removed at both ends first); {null, 145} when it fails.
StringValue hash_admin_password(StringValue password);
// Whether a text is a hash string of this system.
bool is_password_hash(StringValue text);
// At start: a clear PSW$ becomes its hash, in the variable and in every configuration file that
// assigns it. 0, or the code of a file that could not be rewritten.
ResultCode secure_admin_password();
// Runs the one-field password prompt (message 1017) and then check_admin_password.
ResultCode ask_admin_password();
