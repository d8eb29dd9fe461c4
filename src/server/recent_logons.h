#pragma once

// Repeated logons of one user with one password. The agent logs on once per file it moves, and
// the stored form is deliberately slow to check (about 50 ms of CPU), which made every small
// file cost more than its transfer. After a password has passed the slow check, a keyed digest of
// it is kept in memory for a while; the next logon with the same password against the same stored
// form is checked against that digest instead. A password that does not match the digest always
// takes the slow path, so guessing is exactly as expensive as before.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace qorvex::server {

class RecentLogons {
public:
    using SlowCheck = std::function<bool(const std::string& password, const std::string& stored)>;
    using Clock = std::chrono::steady_clock;

    // slow_check decides when the digest cannot; entries are used for at most `keep` after the
    // slow check that made them.
    explicit RecentLogons(SlowCheck slow_check,
                          std::chrono::seconds keep = std::chrono::minutes(10));
    ~RecentLogons();
    RecentLogons(const RecentLogons&) = delete;
    RecentLogons& operator=(const RecentLogons&) = delete;

    // True when password matches stored, the stored form of user (context id, user id).
    bool verify(std::int64_t context_id, std::int64_t user_id, const std::string& password,
                const std::string& stored);

private:
    using Digest = std::array<unsigned char, 32>;
    struct Entry {
        std::string stored; // a changed password has a new stored form: the entry no longer counts
        Digest digest{};
        Clock::time_point checked;
    };

    Digest digest_of(const std::string& password) const;

    SlowCheck slow_check_;
    std::chrono::seconds keep_;
    std::array<unsigned char, 32> key_{}; // random per process, never stored
    std::mutex mutex_;
    std::map<std::pair<std::int64_t, std::int64_t>, Entry> entries_;
};

} // namespace qorvex::server
