/*
 * Keeps sessions in a map under the SHA-256 of their token, so find and close hash the token they
 * are given before they look. open, find and close hold the one mutex while they touch the map;
 * expire takes no lock and relies on open holding it.
 */
#include "server/session_table.h"

#include <algorithm>
#include <openssl/rand.h>

#include "quorvanel/digest.h"

namespace qorvex::server {

std::string new_session_token() {
    unsigned char raw[32];
    RAND_bytes(raw, sizeof raw);
    return quorvanel::to_hex(raw, sizeof raw);
}

SessionTable::SessionTable(std::chrono::seconds idle_limit, std::chrono::seconds absolute_limit)
    : SessionStore(idle_limit, absolute_limit) {}

std::string SessionTable::open(const Session& session) {
    std::string token = new_session_token();
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    expire(now);
    entries_[quorvanel::sha256_hex(token)] = Entry{session, now, now};
    return token;
}

std::optional<Session> SessionTable::find(const std::string& token) {
    auto key = quorvanel::sha256_hex(token);
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    // Only used is refreshed below; opened stays, so constant use cannot carry a session past the
    // absolute limit.
    if (now - it->second.used > idle_limit() || now - it->second.opened > absolute_limit()) {
        entries_.erase(it);
        return std::nullopt;
    }
    it->second.used = now;
    return it->second.session;
}

void SessionTable::close(const std::string& token) {
    std::lock_guard lock(mutex_);
    entries_.erase(quorvanel::sha256_hex(token));
}

// Removes sessions nobody asks for any more, at most once in 60 seconds and only during a logon.
// An old entry not yet swept is still refused, because find tests the limits itself.
void SessionTable::expire(Clock::time_point now) {
    if (now - last_sweep_ < std::chrono::seconds(60)) {
        return;
    }
    last_sweep_ = now;
    for (auto it = entries_.begin(); it != entries_.end();) {
        bool old =
            now - it->second.used > idle_limit() || now - it->second.opened > absolute_limit();
        it = old ? entries_.erase(it) : std::next(it);
    }
}

} // namespace qorvex::server
