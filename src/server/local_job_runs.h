#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qorvex::server {

// Periodic jobs of a service alone on its machine: one at a time in this process, and each at
// most once per period.
class LocalJobRuns {
public:
    bool run(const std::string& job, std::chrono::seconds period,
             const std::function<void()>& work);

private:
    std::mutex running_;
    std::map<std::string, std::chrono::steady_clock::time_point> started_;
};

} // namespace qorvex::server
