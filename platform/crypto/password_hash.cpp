/*
 * Wraps libsodium's password hashing. Hashing and verifying first make sure the library is started
 * and return false if it is not, while the check of a text's form looks only at its length and
 * prefix.
 */
#include "platform/crypto/password_hash.h"

#include <sodium.h>

#include <cstring>
#include <string>

static_assert(crypto_pwhash_STRBYTES <= kPasswordHashRoom, "a hash string fits its room");

namespace {
constexpr char kPrefix[] = "$argon2id$";
// sodium_init returns 1 when the library is already started, so calling this before each operation
// is harmless.
bool ready() { return sodium_init() >= 0; }
}  // namespace

bool password_hash(const char* password, std::size_t length, char out[kPasswordHashRoom]) {
  if (!ready()) return false;
  return crypto_pwhash_str(out, password, length, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                           crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
}

bool password_verify(const char* hash, const char* password, std::size_t length) {
  if (!ready()) return false;
  std::string zero_ended(hash);
  return crypto_pwhash_str_verify(zero_ended.c_str(), password, length) == 0;
}

bool password_is_hash(const char* text, std::size_t length) {
  // Subtracting 1 leaves out the prefix's terminating zero; at least one character must follow the
  // prefix.
  return length > sizeof kPrefix - 1 && length < crypto_pwhash_STRBYTES &&
         std::memcmp(text, kPrefix, sizeof kPrefix - 1) == 0;
}

void password_forget(void* memory, std::size_t length) { sodium_memzero(memory, length); }
