// A stored password hash is read back from the account store at every logon. Whatever the stored
// text, reading it ends in a yes or a no; the hash read back is the one written in it, and a
// text that does not read never lets a password in.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "quorvanel/digest.h"
#include "server/password_hash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string stored(reinterpret_cast<const char*>(data), size);
    const std::optional<qorvex::server::StoredPasswordHash> parsed =
        qorvex::server::parse_password_hash(stored);
    if (!parsed) {
        if (qorvex::server::verify_password("", stored) ||
            qorvex::server::verify_password("senha", stored)) {
            std::abort();
        }
        return 0;
    }
    if (parsed->hash.size() != 32) {
        std::abort();
    }
    // A check costs what its parameters say; only the cheap ones are run here.
    if (parsed->n <= 1024 && parsed->r <= 8 && parsed->p <= 2) {
        qorvex::server::verify_password("senha", stored);
    }
    const std::string hash_hex =
        qorvex::quorvanel::to_hex(parsed->hash.data(), parsed->hash.size());
    if (stored.find(hash_hex) == std::string::npos) {
        std::abort();
    }
    return 0;
}
