#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qorvex::test {

// Turns a hang into a failure that shows why. Armed for the lifetime of the object: when it is
// still alive after `limit`, it writes what `describe` says, then every thread of the process
// (name, scheduler state, kernel wait channel and its stack), and ends the process with status 1,
// since a test whose main thread is stuck can neither fail nor end by itself.
class HangWatchdog {
public:
    HangWatchdog(std::string what, std::chrono::milliseconds limit,
                 std::function<std::string()> describe = {});
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    void watch(std::chrono::milliseconds limit);

    std::string what_;
    std::function<std::string()> describe_;
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace qorvex::test
