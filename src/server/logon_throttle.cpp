/*
 * Works out how long the answer to a logon has to wait; the caller does the waiting. begin reads
 * the counts of a key and of its account and marks an attempt in progress, which failed or
 * succeeded then takes back. One mutex guards both tables.
 */
#include "server/logon_throttle.h"

#include <algorithm>

namespace qorvex::server {

// 2 failures give 250 ms, 3 give 500 ms; from 7 on the shift stays at 5, which is 8 s.
std::chrono::milliseconds logon_delay(std::int64_t failures) {
    if (failures < 2) {
        return std::chrono::milliseconds(0);
    }
    // n failures so far: this is attempt n + 1.
    auto shift = std::min<std::int64_t>(failures - 2, 5);
    return std::chrono::milliseconds(250LL << shift);
}

// After 1 failure, 1 other attempt in progress counts as 2 and costs 250 ms. With no failure, 16
// are free, so it takes 18 in progress to reach the same 2.
std::int64_t failures_before(std::int64_t failures, std::int64_t in_progress) {
    if (failures > 0) {
        return failures + in_progress;
    }
    return std::max<std::int64_t>(in_progress - kFreeParallelLogons, 0);
}

std::string account_of(const std::string& key) {
    const std::size_t bar = key.find('|');
    return bar == std::string::npos ? std::string() : key.substr(bar + 1);
}

std::chrono::milliseconds account_delay(std::int64_t account_failures) {
    if (account_failures < kAccountFreeFailures) {
        return std::chrono::milliseconds(0);
    }
    // The offset makes the 10th failure of the account count as 2, so the wait starts at 250 ms;
    // the 15th reaches 8 s.
    return logon_delay(account_failures - kAccountFreeFailures + 2);
}

std::chrono::milliseconds LocalLogonThrottle::begin(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Bounded: a flood of distinct keys cannot grow the table without end. Keys with attempts
    // in progress stay, so their ends still find them.
    if (counts_.size() > 100000) {
        std::erase_if(counts_, [](const auto& item) { return item.second.in_flight == 0; });
    }
    if (accounts_.size() > 100000) {
        std::erase_if(accounts_, [now](const auto& item) {
            return now - item.second.last > kAccountFailureMemory;
        });
    }
    Count& count = counts_[key];
    // Worked out before in_flight is raised, so an attempt does not count itself.
    auto delay = logon_delay(failures_before(count.failures, count.in_flight));
    if (count.failures > 0) {
        delay = std::max(delay, account_delay(recent_account_failures(account_of(key), now)));
    }
    ++count.in_flight;
    return delay;
}

std::int64_t
LocalLogonThrottle::recent_account_failures(const std::string& account,
                                            std::chrono::steady_clock::time_point now) const {
    const auto it = accounts_.find(account);
    if (account.empty() || it == accounts_.end() || now - it->second.last > kAccountFailureMemory) {
        return 0;
    }
    return it->second.failures;
}

void LocalLogonThrottle::failed(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(key);
    if (it != counts_.end()) {
        ++it->second.failures;
        end(it);
    }
    if (const std::string account = account_of(key); !account.empty()) {
        const auto now = std::chrono::steady_clock::now();
        AccountCount& count = accounts_[account];
        // Must be read before last is renewed, or failures long past would count as recent. After
        // more than 15 minutes without one, the count starts again at 1.
        count.failures = recent_account_failures(account, now) + 1;
        count.last = now;
    }
}

// Clears the key's failures only; the account's count stays until it is too old.
void LocalLogonThrottle::succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(key);
    if (it != counts_.end()) {
        it->second.failures = 0;
        end(it);
    }
}

// Called with mutex_ held. The entry goes once it has neither attempts nor failures left, so the
// iterator must not be used afterwards.
void LocalLogonThrottle::end(std::map<std::string, Count>::iterator it) {
    if (it->second.in_flight > 0) {
        --it->second.in_flight;
    }
    if (it->second.in_flight == 0 && it->second.failures == 0) {
        counts_.erase(it);
    }
}

} // namespace qorvex::server
