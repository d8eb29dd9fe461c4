/*
 * Keeps the logged-on sessions in memory, in one map by id guarded by a mutex. Each logon draws
 * two random tokens and gets a copy of its session. Later lookups by id renew the time of last
 * use, or drop a session left idle too long.
 */
#include "web/web_sessions.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace qorvex::web {

std::string random_token() {
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1) {
        // A guessable session id is worse than no logon at all.
        throw std::runtime_error("no random bytes for a session token");
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(sizeof raw * 2);
    for (const unsigned char b : raw) {
        // High half first: byte 0xa7 becomes "a7".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool same_token(const std::string& a, const std::string& b) {
    // Sizes are compared first because CRYPTO_memcmp reads the same length from both; two empty
    // tokens do not match.
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

WebSession WebSessions::open(const std::string& user, Role role) {
    WebSession session{random_token(), random_token(), user, role,
                       std::chrono::steady_clock::now()};
    std::lock_guard lock(mutex_);
    // With a limit of 4096, the 4097th session pushes out the one unused the longest.
    if (sessions_.size() >= limit_) {
        auto oldest =
            std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
                return a.second.last_used < b.second.last_used;
            });
        sessions_.erase(oldest);
    }
    sessions_[session.id] = session;
    return session;
}

std::optional<WebSession> WebSessions::find(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    // With a 30-minute limit, exactly 30 minutes still passes. Idle time is checked only on
    // lookup, so a stale entry can stay in the map until then.
    if (now - it->second.last_used > idle_limit_) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->second.last_used = now;
    return it->second;
}

void WebSessions::close(const std::string& id) {
    std::lock_guard lock(mutex_);
    sessions_.erase(id);
}

} // namespace qorvex::web
