#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "server/session_store.h"

namespace qorvex::server {

// The sessions of one process, in memory: the store of a service alone on its machine (SQLite).
class SessionTable final : public SessionStore {
public:
    using Clock = std::chrono::steady_clock;

    SessionTable(std::chrono::seconds idle_limit, std::chrono::seconds absolute_limit);

    std::string open(const Session& session) override;
    std::optional<Session> find(const std::string& token) override;
    void close(const std::string& token) override;

private:
    struct Entry {
        Session session;
        Clock::time_point opened;
        Clock::time_point used;
    };
    void expire(Clock::time_point now);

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
