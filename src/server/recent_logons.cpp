/*
 * Answers a logon from memory when the same user recently passed the slow check with the same
 * password and stored form, and otherwise runs that check and remembers a success. The mutex
 * guards only the map; the key is fixed after construction, so digests are computed without it.
 */
#include "server/recent_logons.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace qorvex::server {

namespace {

// More users than this logging on within `keep` only costs them the slow check again.
constexpr std::size_t kMaxEntries = 10000;

} // namespace

RecentLogons::RecentLogons(SlowCheck slow_check, std::chrono::seconds keep)
    : slow_check_(std::move(slow_check)), keep_(keep) {
    if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1) {
        throw std::runtime_error("no random key for the logon digests");
    }
}

RecentLogons::~RecentLogons() {
    OPENSSL_cleanse(key_.data(), key_.size());
}

RecentLogons::Digest RecentLogons::digest_of(const std::string& password) const {
    Digest out{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
         reinterpret_cast<const unsigned char*>(password.data()), password.size(), out.data(),
         &length);
    return out;
}

bool RecentLogons::verify(std::int64_t context_id, std::int64_t user_id,
                          const std::string& password, const std::string& stored) {
    const auto who = std::make_pair(context_id, user_id);
    const Digest digest = digest_of(password);
    // Taken before the slow check, so an entry's age includes the time that check took. A hit does
    // not renew it.
    const auto now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(who);
        if (it != entries_.end() && it->second.stored == stored &&
            now - it->second.checked < keep_ &&
            CRYPTO_memcmp(it->second.digest.data(), digest.data(), digest.size()) == 0) {
            return true;
        }
    }
    // Runs unlocked, so one slow check does not hold up other logons. A failure leaves an existing
    // entry in place.
    if (!slow_check_(password, stored)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // Expired entries go first; if 10000 are still fresh, the whole map is dropped to keep its
    // size bounded.
    if (entries_.size() >= kMaxEntries) {
        std::erase_if(entries_,
                      [&](const auto& item) { return now - item.second.checked >= keep_; });
        if (entries_.size() >= kMaxEntries) {
            entries_.clear();
        }
    }
    entries_[who] = Entry{stored, digest, now};
    return true;
}

} // namespace qorvex::server
