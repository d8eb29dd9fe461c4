#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qorvex::server {

struct Session {
    std::int64_t context_id = 0;
    std::int64_t user_id = 0;
    std::string context;
    std::string login;
};

// Logged-on sessions, known by the SHA-256 of their token so a copy of the table reveals no
// usable token. A session ends after idle_limit without use or absolute_limit after logon.
class SessionTable {
public:
    using Clock = std::chrono::steady_clock;

    SessionTable(std::chrono::seconds idle_limit, std::chrono::seconds absolute_limit);

    // A fresh random token (64 hex digits) for the session.
    std::string open(const Session& session);
    // The session of a token, refreshing its idle time; nullopt when unknown or expired.
    std::optional<Session> find(const std::string& token);
    void close(const std::string& token);
    std::chrono::seconds idle_limit() const { return idle_limit_; }

private:
    struct Entry {
        Session session;
        Clock::time_point opened;
        Clock::time_point used;
    };
    void expire(Clock::time_point now);

    std::chrono::seconds idle_limit_;
    std::chrono::seconds absolute_limit_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    Clock::time_point last_sweep_{};
};

// Slows repeated failed logons down: from the third failure in a row for the same key each
// answer waits 250 ms x 2^(n-3), at most 8 s. A success clears the key.
class LogonThrottle {
public:
    std::chrono::milliseconds delay_for(const std::string& key);
    void failed(const std::string& key);
    void succeeded(const std::string& key);

private:
    std::mutex mutex_;
    std::map<std::string, int> failures_;
};

} // namespace qorvex::server
