#include "server/logon_throttle.h"

#include <algorithm>

namespace qorvex::server {

std::chrono::milliseconds logon_delay(std::int64_t failures) {
    if (failures < 2) {
        return std::chrono::milliseconds(0);
    }
    // n failures so far: this is attempt n + 1.
    auto shift = std::min<std::int64_t>(failures - 2, 5);
    return std::chrono::milliseconds(250LL << shift);
}

std::int64_t failures_before(std::int64_t failures, std::int64_t in_progress) {
    if (failures > 0) {
        return failures + in_progress;
    }
    return std::max<std::int64_t>(in_progress - kFreeParallelLogons, 0);
}

std::chrono::milliseconds LocalLogonThrottle::begin(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Bounded: a flood of distinct keys cannot grow the table without end. Keys with attempts
    // in progress stay, so their ends still find them.
    if (counts_.size() > 100000) {
        std::erase_if(counts_, [](const auto& item) { return item.second.in_flight == 0; });
    }
    Count& count = counts_[key];
    const auto n = failures_before(count.failures, count.in_flight);
    ++count.in_flight;
    return logon_delay(n);
}

void LocalLogonThrottle::failed(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(key);
    if (it != counts_.end()) {
        ++it->second.failures;
        end(it);
    }
}

void LocalLogonThrottle::succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(key);
    if (it != counts_.end()) {
        it->second.failures = 0;
        end(it);
    }
}

void LocalLogonThrottle::end(std::map<std::string, Count>::iterator it) {
    if (it->second.in_flight > 0) {
        --it->second.in_flight;
    }
    if (it->second.in_flight == 0 && it->second.failures == 0) {
        counts_.erase(it);
    }
}

} // namespace qorvex::server
