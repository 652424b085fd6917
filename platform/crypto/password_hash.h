#pragma once
// Password hashes: salted Argon2id hash strings (libsodium's crypto_pwhash_str), which carry
// their own salt and cost parameters, and their verification.
#include <cstddef>

constexpr std::size_t kPasswordHashRoom = 128;  // a hash string and its terminating zero

// Writes the hash string of the password into out; false when hashing fails (no memory).
bool password_hash(const char* password, std::size_t length, char out[kPasswordHashRoom]);
// Whether the password matches the hash string (false for a malformed hash).
bool password_verify(const char* hash, const char* password, std::size_t length);
// Whether a text has the form of a hash string of password_hash.
bool password_is_hash(const char* text, std::size_t length);
// Overwrites memory that held a password (not optimised away).
void password_forget(void* memory, std::size_t length);
