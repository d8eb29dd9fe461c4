/*
 * Runs a watchdog on a detached thread. Execute sleeps until SetDone(true) wakes it or the
 * time-out passes; on a time-out the handler may ask for another round, and otherwise the process
 * is ended. The flag shared by both threads is read and written under the mutex.
 */
#include "transports/ftp/freeze_monitor.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qorvex::transports {

std::shared_ptr<TThreadMonitorFreeze> TThreadMonitorFreeze::Start(int timeout_ms,
                                                                  TOnTimeOutMonitorFreeze handler,
                                                                  ProcessEnder end_process) {
    auto monitor = std::make_shared<TThreadMonitorFreeze>(timeout_ms, std::move(handler),
                                                          std::move(end_process));
    // The lambda holds its own shared pointer, so the monitor outlives the caller's copy until
    // Execute returns.
    std::thread([monitor] { monitor->Execute(); }).detach();
    return monitor;
}

TThreadMonitorFreeze::TThreadMonitorFreeze(int timeout_ms, TOnTimeOutMonitorFreeze handler,
                                           ProcessEnder ender)
    : FTimeOut(timeout_ms), fOnTimeOutMonitorFreeze(std::move(handler)),
      end_process_(std::move(ender)) {}

bool TThreadMonitorFreeze::Done() const {
    std::lock_guard lock(FCriticalSection);
    return FDone;
}

void TThreadMonitorFreeze::SetDone(bool done) {
    {
        std::lock_guard lock(FCriticalSection);
        FDone = done;
    }
    wake_.notify_all();
}

void TThreadMonitorFreeze::Execute() {
    bool go_on = false;
    do {
        go_on = false;
        {
            std::unique_lock lock(FCriticalSection);
            // The predicate is tested before sleeping and after each wake-up, so a SetDone(true)
            // that came before the wait is not missed.
            if (wake_.wait_for(lock, std::chrono::milliseconds(FTimeOut),
                               [this] { return FDone; })) {
                return;
            }
        }
        // Called with the mutex released, so the handler can use Done() without a deadlock.
        if (fOnTimeOutMonitorFreeze) {
            fOnTimeOutMonitorFreeze(*this, go_on);
        }
    } while (go_on);
    // The attempt may have finished while the handler ran, so the flag is read once more before
    // the process is ended.
    if (Done()) {
        return;
    }
    if (end_process_) {
        end_process_(kFreezeExitCode);
    } else {
        // At once: no destructors, no flushing of other threads' state, as a hung connect
        // could hold any lock.
        std::_Exit(kFreezeExitCode);
    }
}

} // namespace qorvex::transports
