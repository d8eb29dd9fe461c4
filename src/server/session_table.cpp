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

std::chrono::milliseconds LogonThrottle::begin(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Bounded: a flood of distinct keys cannot grow the table without end. Keys with attempts
    // in progress stay, so their ends still find them.
    if (counts_.size() > 100000) {
        std::erase_if(counts_, [](const auto& item) { return item.second.in_flight == 0; });
    }
    Count& count = counts_[key];
    int n = count.failures + count.in_flight;
    ++count.in_flight;
    if (n < 2) {
        return std::chrono::milliseconds(0);
    }
    // n failures so far: this is attempt n + 1.
    int shift = std::min(n - 2, 5);
    return std::chrono::milliseconds(250LL << shift);
}

void LogonThrottle::failed(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(key);
    if (it != counts_.end()) {
        ++it->second.failures;
        end(it);
    }
}

void LogonThrottle::succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(key);
    if (it != counts_.end()) {
        it->second.failures = 0;
        end(it);
    }
}

void LogonThrottle::end(std::map<std::string, Count>::iterator it) {
    if (it->second.in_flight > 0) {
        --it->second.in_flight;
    }
    if (it->second.in_flight == 0 && it->second.failures == 0) {
        counts_.erase(it);
    }
}

} // namespace qorvex::server
