#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qorvex::server {

// What the load balancer's health check is told.
struct ReadinessAnswer {
    bool ready = false;
    // Why not, in a few words; empty when ready.
    std::string reason;
};

// Whether this instance should be given work, as the health check asks it every second or two.
// The probe (content folder and metadata store) runs on a thread of its own, at most once per
// `fresh` and only while someone asks, so checks never wait on a slow store nor take a worker;
// each check gets the last result. A change of the answer is logged once.
class Readiness {
public:
    // probe returns "" when ready, else the reason.
    explicit Readiness(std::function<std::string()> probe,
                       std::chrono::milliseconds fresh = std::chrono::seconds(1));
    ~Readiness();
    Readiness(const Readiness&) = delete;
    Readiness& operator=(const Readiness&) = delete;

    // Never waits for the probe.
    ReadinessAnswer answer();
    // Runs the probe now and waits for it: the first answer is then a real one.
    void probe_now();
    // From now on the answer is "draining", whatever the probe finds.
    void drain();

private:
    void run();
    // With mutex_ held: the answer as it stands, logged when it changed.
    ReadinessAnswer current(std::chrono::steady_clock::time_point now);

    std::function<std::string()> probe_;
    const std::chrono::milliseconds fresh_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point probed_at_{};
    std::chrono::steady_clock::time_point started_at_{};
    bool asked_ = false;
    bool probing_ = false;
    bool known_ = false;
    bool draining_ = false;
    bool ending_ = false;
    std::string reason_ = "starting";
    // What was logged last, so a steady answer is logged only once.
    std::string logged_;
    std::thread thread_;
};

} // namespace qorvex::server
