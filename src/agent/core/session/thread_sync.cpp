#include "agent/core/session/thread_sync.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// The synchronised bodies of the loop's thread: the families of those on its stack, and those
// kept until the stack is clear. Only the loop's thread touches them. Kept bodies that never run
// (the thread ends first) are destroyed with the thread, which releases their waiting threads.
struct SynchronisedBodies {
    std::vector<const void*> running;
    std::deque<std::function<void()>> kept;
};

thread_local SynchronisedBodies synchronised;

bool may_run_now(const void* family) {
    const auto& running = synchronised.running;
    return running.empty() || (family != nullptr &&
                               std::find(running.begin(), running.end(), family) != running.end());
}

void run_synchronised(EventLoop& loop, const std::shared_ptr<Delivery>& delivery,
                      const std::function<void()>& body, const void* family) {
    if (!may_run_now(family)) {
        synchronised.kept.push_back(
            [&loop, delivery, &body, family] { run_synchronised(loop, delivery, body, family); });
        return;
    }
    synchronised.running.push_back(family);
    delivery->run(body);
    synchronised.running.pop_back();
    if (synchronised.running.empty()) {
        // Back through the queue rather than from here: this may be deep inside a pump of
        // somebody else's wait, and the kept bodies should start from the loop as any task does.
        while (!synchronised.kept.empty()) {
            loop.post(std::move(synchronised.kept.front()));
            synchronised.kept.pop_front();
        }
    }
}

} // namespace

void p_Sincroniza(EventLoop& loop, const std::function<void()>& body, const void* family) {
    if (EventLoop::current() == &loop) {
        body();
        return;
    }
    auto outcome = std::make_shared<Outcome>();
    auto delivery = std::make_shared<Delivery>(outcome);
    loop.post([&loop, delivery, &body, family] { run_synchronised(loop, delivery, body, family); });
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

void p_EsperaThread(std::thread& thread, const std::atomic<bool>& ended) {
    if (!thread.joinable()) {
        return;
    }
    while (!ended.load()) {
        p_ProcessaMensagens(std::chrono::milliseconds(10));
    }
    thread.join();
}

bool f_CorpoSincronizadoEmCurso() {
    return !synchronised.running.empty();
}

void p_ProcessaMensagens(std::chrono::milliseconds limit) {
    if (EventLoop* loop = EventLoop::current()) {
        loop->run_once(limit);
    } else {
        std::this_thread::sleep_for(limit);
    }
}

} // namespace qorvex::agent
