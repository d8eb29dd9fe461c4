#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qorvex::server {

// Hears the files that any instance on the shared database commits (LISTEN on a connection of
// its own, on a thread of its own), so a listing held here is answered when another instance
// stores a file for it. Behind a pooler in transaction mode a LISTEN is lost with its
// transaction's server connection: every connection is therefore first proven by a
// notification sent the way commits send theirs, and until one is proven hearing() is false
// and held listings must be looked at again by other means.
class PgCommitListener {
public:
    using Heard = std::function<void(std::int64_t context_id, const std::string& recipient)>;
    // Sends a notification with this payload on the commit channel as a commit would; false
    // when it could not be sent.
    using Probe = std::function<bool(const std::string& payload)>;

    PgCommitListener(std::string conninfo, Heard heard, Probe probe);
    ~PgCommitListener();
    PgCommitListener(const PgCommitListener&) = delete;
    PgCommitListener& operator=(const PgCommitListener&) = delete;

    bool hearing() const { return hearing_; }

private:
    void run();
    // False when the listener is stopping.
    bool pause(std::chrono::milliseconds length);

    const std::string conninfo_;
    const Heard heard_;
    const Probe probe_;
    std::atomic<bool> hearing_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qorvex::server
