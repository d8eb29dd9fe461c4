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

} // namespace qorvex::server
