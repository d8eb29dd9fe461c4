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
    // The user's stored password form at logon: a session whose user has another one now (a
    // new password) or none (a removed user) is over.
    std::string credential;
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
// answer waits 250 ms x 2^(n-3), at most 8 s. Attempts still being checked count as failures
// until they end, so guesses sent in parallel wait as long as guesses sent one by one. A
// success clears the key's failures.
class LogonThrottle {
public:
    // Starts an attempt and gives the time to wait before it is answered. Every begin is ended
    // by one failed or succeeded for the same key.
    std::chrono::milliseconds begin(const std::string& key);
    void failed(const std::string& key);
    void succeeded(const std::string& key);

private:
    struct Count {
        int failures = 0;
        int in_flight = 0;
    };
    void end(std::map<std::string, Count>::iterator it);

    std::mutex mutex_;
    std::map<std::string, Count> counts_;
};

} // namespace qorvex::server
