/*
 * Runs a job on the calling thread, or returns false without waiting when another job is running
 * or this one started less than a period ago.
 */
#include "server/local_job_runs.h"

namespace qorvex::server {

bool LocalJobRuns::run(const std::string& job, std::chrono::seconds period,
                       const std::function<void()>& work) {
    std::unique_lock running(running_, std::try_to_lock);
    if (!running.owns_lock()) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    auto last = started_.find(job);
    if (last != started_.end() && now - last->second < period) {
        return false;
    }
    // Set before the work, so a job that throws also waits out its period.
    started_[job] = now;
    work();
    return true;
}

} // namespace qorvex::server
