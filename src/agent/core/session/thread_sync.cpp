#include "agent/core/session/thread_sync.h"

#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace qorvex::agent {

namespace {

// What the waiting thread and the loop's task share.
struct Outcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr error;
};

// Held by the posted task alone. The body's exception is caught, its handler left, and only then
// handed over under the lock: every reference the loop's thread held is gone before the waiting
// thread can see it, so the exception ends its life on the thread that rethrows it. A task
// destroyed unrun (the loop went away) hands over a broken promise, so the wait never hangs.
class Delivery {
public:
    explicit Delivery(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() {
        if (!delivered_) {
            deliver(std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)));
        }
    }

    void run(const std::function<void()>& body) {
        std::exception_ptr error;
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
        deliver(std::move(error));
    }

private:
    void deliver(std::exception_ptr error) {
        delivered_ = true;
        {
            std::lock_guard lock(outcome_->mutex);
            outcome_->error = std::move(error);
            outcome_->done = true;
        }
        outcome_->changed.notify_one();
    }

    std::shared_ptr<Outcome> outcome_;
    bool delivered_ = false;
};

} // namespace

void p_Sincroniza(EventLoop& loop, const std::function<void()>& body) {
    if (EventLoop::current() == &loop) {
        body();
        return;
    }
    auto outcome = std::make_shared<Outcome>();
    auto delivery = std::make_shared<Delivery>(outcome);
    loop.post([delivery, &body] { delivery->run(body); });
    delivery.reset();

    std::exception_ptr error;
    {
        std::unique_lock lock(outcome->mutex);
        outcome->changed.wait(lock, [&] { return outcome->done; });
        error = std::move(outcome->error);
    }
    if (error) {
        std::rethrow_exception(std::move(error));
    }
}

void p_ProcessaMensagens(std::chrono::milliseconds limit) {
    if (EventLoop* loop = EventLoop::current()) {
        loop->run_once(limit);
    } else {
        std::this_thread::sleep_for(limit);
    }
}

} // namespace qorvex::agent
