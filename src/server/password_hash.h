#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorvex::server {

// A password stored as "scrypt$N$r$p$<salt hex>$<hash hex>" with a random 16-byte salt.
std::string hash_password(const std::string& password);

struct StoredPasswordHash {
    std::uint64_t n = 0;
    std::uint64_t r = 0;
    std::uint64_t p = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// The parts of a stored form; nullopt when it is not one (the hash must be 32 bytes, hex digits
// lower case, the three parameters decimal).
std::optional<StoredPasswordHash> parse_password_hash(const std::string& stored);

// True when password matches the stored form; compares in constant time.
bool verify_password(const std::string& password, const std::string& stored);

// The stored form of a disabled user: no password matches it, and a new password enables the
// user again.
inline constexpr const char* disabled_password = "!";

bool is_disabled_password(const std::string& stored);

} // namespace qorvex::server
