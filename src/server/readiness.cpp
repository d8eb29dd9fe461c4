#include "server/readiness.h"

#include "server/log.h"

namespace qorvex::server {

namespace {

// A probe that has not come back in this many freshness periods is itself the answer: a store
// on a hung NFS mount or a database behind a dead route must take the instance out of service.
constexpr int stalled_periods = 5;

} // namespace

Readiness::Readiness(std::function<std::string()> probe, std::chrono::milliseconds fresh)
    : probe_(std::move(probe)), fresh_(fresh), thread_([this] { run(); }) {}

Readiness::~Readiness() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    // The probe uses the store and the folder, which go after this: it must be over.
    thread_.join();
}

void Readiness::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return asked_ || ending_; });
        if (ending_) {
            return;
        }
        asked_ = false;
        probing_ = true;
        started_at_ = std::chrono::steady_clock::now();
        lock.unlock();
        std::string reason = probe_();
        lock.lock();
        probing_ = false;
        known_ = true;
        reason_ = std::move(reason);
        probed_at_ = std::chrono::steady_clock::now();
        current(probed_at_);
        wake_.notify_all();
    }
}

ReadinessAnswer Readiness::answer() {
    std::lock_guard lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    if (!probing_ && !asked_ && (!known_ || now - probed_at_ >= fresh_)) {
        asked_ = true;
        wake_.notify_all();
    }
    return current(now);
}

void Readiness::probe_now() {
    std::unique_lock lock(mutex_);
    auto before = probed_at_;
    asked_ = true;
    wake_.notify_all();
    wake_.wait(lock, [&] { return ending_ || (known_ && probed_at_ != before); });
}

void Readiness::drain() {
    std::lock_guard lock(mutex_);
    draining_ = true;
    current(std::chrono::steady_clock::now());
}

ReadinessAnswer Readiness::current(std::chrono::steady_clock::time_point now) {
    ReadinessAnswer out;
    if (draining_) {
        out.reason = "draining";
    } else if (!known_) {
        out.reason = "starting";
    } else if (probing_ && now - started_at_ > stalled_periods * fresh_) {
        out.reason = "store check not answering";
    } else {
        out.reason = reason_;
    }
    out.ready = out.reason.empty();
    const std::string said = out.ready ? "ready" : "not ready: " + out.reason;
    if (said != logged_ && known_) {
        logged_ = said;
        log_line("health: " + said);
    }
    return out;
}

} // namespace qorvex::server
