#pragma once

#include <string>

namespace qorvex::server {

// A password stored as "scrypt$N$r$p$<salt hex>$<hash hex>" with a random 16-byte salt.
std::string hash_password(const std::string& password);

// True when password matches the stored form; compares in constant time.
bool verify_password(const std::string& password, const std::string& stored);

// The stored form of a disabled user: no password matches it, and a new password enables the
// user again.
inline constexpr const char* disabled_password = "!";

bool is_disabled_password(const std::string& stored);

} // namespace qorvex::server
