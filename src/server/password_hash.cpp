/*
 * Makes and checks stored passwords with OpenSSL's scrypt. hash_password writes the parameters and
 * the salt next to the hash; verify_password reads them back through parse_password_hash, derives
 * again with the same values and compares. Both go through derive, which lets at most four
 * derivations run at once and makes further callers wait.
 */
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
// Also the length parse_password_hash demands, so a change here makes the forms already stored
// unreadable.
constexpr std::size_t hash_len = 32;

// Each derivation takes 16 MiB: a burst of logons on every worker at once would take hundreds.
std::counting_semaphore<4> derivations(4);

bool derive(const std::string& password, const std::vector<unsigned char>& salt, std::uint64_t n,
            std::uint64_t r, std::uint64_t p, unsigned char* out) {
    derivations.acquire();
    struct Release {
        ~Release() { derivations.release(); }
    } release;
    // The 64 MiB limit binds stored parameters too: N = 131072 with r = 8 would need 128 * N * r =
    // 128 MiB, so OpenSSL refuses and the result is false.
    return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p,
                          64 * 1024 * 1024, out, hash_len) == 1;
}

// Two digits make a byte, so "1f" gives 31; an odd count or an upper-case digit is refused, and
// out may then be partly filled.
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

bool is_disabled_password(const std::string& stored) {
    return stored == disabled_password;
}

std::optional<StoredPasswordHash> parse_password_hash(const std::string& stored) {
    std::istringstream in(stored);
    std::string kind, n, r, p, salt_hex, hash_hex;
    // The last getline has no delimiter and takes the rest, so a further "$" ends up in hash_hex,
    // where from_hex refuses it.
    if (!std::getline(in, kind, '$') || kind != "scrypt" || !std::getline(in, n, '$') ||
        !std::getline(in, r, '$') || !std::getline(in, p, '$') ||
        !std::getline(in, salt_hex, '$') || !std::getline(in, hash_hex)) {
        return std::nullopt;
    }
    StoredPasswordHash parsed;
    if (!from_hex(salt_hex, parsed.salt) || !from_hex(hash_hex, parsed.hash) ||
        parsed.hash.size() != hash_len) {
        return std::nullopt;
    }
    // stoull throws on text without a number and on a number beyond 64 bits; both count as not a
    // stored form.
    try {
        parsed.n = std::stoull(n);
        parsed.r = std::stoull(r);
        parsed.p = std::stoull(p);
    } catch (...) {
        return std::nullopt;
    }
    return parsed;
}

bool verify_password(const std::string& password, const std::string& stored) {
    const std::optional<StoredPasswordHash> parsed = parse_password_hash(stored);
    // A disabled user ends here too, since "!" does not begin with "scrypt".
    if (!parsed) {
        return false;
    }
    // Refuse parameters that would make one check cost more than the ones we write.
    if (parsed->n > (1u << 20) || parsed->r > 32 || parsed->p > 16) {
        return false;
    }
    std::array<unsigned char, hash_len> actual{};
    if (!derive(password, parsed->salt, parsed->n, parsed->r, parsed->p, actual.data())) {
        return false;
    }
    // Reading hash_len bytes of parsed->hash stays in range because the parser has checked its
    // size.
    return CRYPTO_memcmp(actual.data(), parsed->hash.data(), hash_len) == 0;
}

} // namespace qorvex::server
