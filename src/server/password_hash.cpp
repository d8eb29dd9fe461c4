#include "server/password_hash.h"

#include <array>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <semaphore>
#include <sstream>
#include <vector>

#include "quorvanel/digest.h"

namespace qorvex::server {

namespace {

constexpr std::uint64_t scrypt_n = 1 << 14;
constexpr std::uint64_t scrypt_r = 8;
constexpr std::uint64_t scrypt_p = 1;
constexpr std::size_t hash_len = 32;

// Each derivation takes 16 MiB: a burst of logons on every worker at once would take hundreds.
std::counting_semaphore<4> derivations(4);

bool derive(const std::string& password, const std::vector<unsigned char>& salt, std::uint64_t n,
            std::uint64_t r, std::uint64_t p, unsigned char* out) {
    derivations.acquire();
    struct Release {
        ~Release() { derivations.release(); }
    } release;
    return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p,
                          64 * 1024 * 1024, out, hash_len) == 1;
}

bool from_hex(const std::string& hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            char c = hex[i + j];
            unsigned digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else {
                return false;
            }
            value = value * 16 + digit;
        }
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

} // namespace

std::string hash_password(const std::string& password) {
    std::vector<unsigned char> salt(16);
    RAND_bytes(salt.data(), static_cast<int>(salt.size()));
    std::array<unsigned char, hash_len> hash{};
    derive(password, salt, scrypt_n, scrypt_r, scrypt_p, hash.data());
    std::ostringstream out;
    out << "scrypt$" << scrypt_n << '$' << scrypt_r << '$' << scrypt_p << '$'
        << quorvanel::to_hex(salt.data(), salt.size()) << '$'
        << quorvanel::to_hex(hash.data(), hash.size());
    return out.str();
}

bool verify_password(const std::string& password, const std::string& stored) {
    std::istringstream in(stored);
    std::string kind, n, r, p, salt_hex, hash_hex;
    if (!std::getline(in, kind, '$') || kind != "scrypt" || !std::getline(in, n, '$') ||
        !std::getline(in, r, '$') || !std::getline(in, p, '$') ||
        !std::getline(in, salt_hex, '$') || !std::getline(in, hash_hex)) {
        return false;
    }
    std::vector<unsigned char> salt, expected;
    if (!from_hex(salt_hex, salt) || !from_hex(hash_hex, expected) || expected.size() != hash_len) {
        return false;
    }
    std::uint64_t nn = 0, rr = 0, pp = 0;
    try {
        nn = std::stoull(n);
        rr = std::stoull(r);
        pp = std::stoull(p);
    } catch (...) {
        return false;
    }
    // Refuse parameters that would make one check cost more than the ones we write.
    if (nn > (1u << 20) || rr > 32 || pp > 16) {
        return false;
    }
    std::array<unsigned char, hash_len> actual{};
    if (!derive(password, salt, nn, rr, pp, actual.data())) {
        return false;
    }
    return CRYPTO_memcmp(actual.data(), expected.data(), hash_len) == 0;
}

} // namespace qorvex::server
