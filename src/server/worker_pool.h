#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qorvex::server {

// A fixed set of threads for the work that blocks: requests (disk, database, a peer's body)
// and the purge. Its threads are made once, at start, so serving never needs a new one.
class WorkerPool {
public:
    // Throws std::system_error when not even one thread can be made; fewer than asked is
    // enough to serve.
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);
    // Runs what was posted before, then joins the threads.
    void stop();
    std::size_t size() const { return threads_.size(); }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace qorvex::server
