#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace qorvex::server {

// Slows repeated failed logons down: from the third failure in a row for the same key each
// answer waits 250 ms x 2^(n-3), at most 8 s. Once a key has failed, attempts still being checked
// count as failures until they end, so guesses sent in parallel wait as long as guesses sent one
// by one. A key in good standing may have kFreeParallelLogons attempts in progress before they
// count: an agent logs on once per file and slot, so its slots, or the agents of one site behind
// one address, log on side by side. A success clears the key's failures. Instances that share a
// database count together.
class LogonThrottle {
public:
    LogonThrottle() = default;
    virtual ~LogonThrottle() = default;
    LogonThrottle(const LogonThrottle&) = delete;
    LogonThrottle& operator=(const LogonThrottle&) = delete;

    // Starts an attempt and gives the time to wait before it is answered. Every begin is ended
    // by one failed or succeeded for the same key.
    virtual std::chrono::milliseconds begin(const std::string& key) = 0;
    virtual void failed(const std::string& key) = 0;
    virtual void succeeded(const std::string& key) = 0;
};

constexpr std::int64_t kFreeParallelLogons = 16;

// The wait before an attempt that follows n failures (finished or still being checked).
std::chrono::milliseconds logon_delay(std::int64_t failures);

// How many failures an attempt follows, given the key's finished failures and its other attempts
// still in progress.
std::int64_t failures_before(std::int64_t failures, std::int64_t in_progress);

// The counts of one process, in memory: the throttle of a service alone on its machine.
class LocalLogonThrottle final : public LogonThrottle {
public:
    std::chrono::milliseconds begin(const std::string& key) override;
    void failed(const std::string& key) override;
    void succeeded(const std::string& key) override;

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
