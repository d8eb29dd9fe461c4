/*
 * Worker threads take jobs from one mutex-guarded queue in posting order and run them outside the
 * lock, so a long job does not hold up post.
 */
#include "server/worker_pool.h"

#include <system_error>

namespace qorvex::server {

WorkerPool::WorkerPool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { loop(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) {
                throw;
            }
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    stop();
}

void WorkerPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        if (t.joinable()) {
            t.join();
        }
    }
}

void WorkerPool::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Looking at the queue, not at stopping_, is what lets stop drain the remaining jobs
            // before the threads end.
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A job must catch its own exceptions: one that leaves the thread function ends the
        // process.
        job();
    }
}

} // namespace qorvex::server
