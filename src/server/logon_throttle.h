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
//
// A key is "address|account": the part after the first "|" names the account, whose failures
// from every address are counted too, so guesses spread over many addresses do not each start
// afresh. That count only delays, and only attempts from an address that has itself failed for
// the account since its last success: from the kAccountFreeFailures-th failure of the account
// within kAccountFailureMemory of the one before, such an attempt waits as the pair's own
// failures would make it wait from the third. An address in good standing, the real agent's, is
// never slowed by failures made elsewhere; a key without "|" has no account.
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
constexpr std::int64_t kAccountFreeFailures = 10;
constexpr std::chrono::minutes kAccountFailureMemory{15};

// The account part of a key ("" when it has none), and the wait an account's failures add for an
// address not in good standing.
std::string account_of(const std::string& key);
std::chrono::milliseconds account_delay(std::int64_t account_failures);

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
    struct AccountCount {
        std::int64_t failures = 0;
        std::chrono::steady_clock::time_point last;
    };
    void end(std::map<std::string, Count>::iterator it);
    std::int64_t recent_account_failures(const std::string& account,
                                         std::chrono::steady_clock::time_point now) const;

    std::mutex mutex_;
    std::map<std::string, Count> counts_;
    std::map<std::string, AccountCount> accounts_;
};

} // namespace qorvex::server
