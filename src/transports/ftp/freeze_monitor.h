#pragma once

// The freeze monitor: a thread that watches one connection attempt and ends the whole process
// (exit code 999) when the attempt hangs beyond its time-out, so a stuck connect cannot hold the
// agent forever; the service monitor then starts it again.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace qorvex::transports {

class TThreadMonitorFreeze;

// Called on the monitor's thread when the time-out passes; setting the flag waits one more
// time-out.
using TOnTimeOutMonitorFreeze =
    std::function<void(const TThreadMonitorFreeze& sender, bool& continue_)>;

// What ends the process; tests put in their own.
using ProcessEnder = std::function<void(int exit_code)>;

inline constexpr int kFreezeExitCode = 999;

class TThreadMonitorFreeze {
public:
    // Starts the monitor on its own thread; the thread frees itself when it ends. Keep the
    // returned object only to mark the attempt done.
    static std::shared_ptr<TThreadMonitorFreeze>
    Start(int timeout_ms, TOnTimeOutMonitorFreeze handler, ProcessEnder end_process = {});

    TThreadMonitorFreeze(int timeout_ms, TOnTimeOutMonitorFreeze handler, ProcessEnder ender);
    TThreadMonitorFreeze(const TThreadMonitorFreeze&) = delete;
    TThreadMonitorFreeze& operator=(const TThreadMonitorFreeze&) = delete;

    int TimeOut() const { return FTimeOut; }
    bool Done() const;
    void SetDone(bool done);

private:
    void Execute();

    const int FTimeOut;
    bool FDone = false;
    TOnTimeOutMonitorFreeze fOnTimeOutMonitorFreeze;
    ProcessEnder end_process_;
    mutable std::mutex FCriticalSection;
    std::condition_variable wake_;
};

} // namespace qorvex::transports
