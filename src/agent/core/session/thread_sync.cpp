#include "agent/core/session/thread_sync.h"

#include <exception>
#include <future>
#include <memory>
#include <thread>

namespace qorvex::agent {

void p_Sincroniza(EventLoop& loop, const std::function<void()>& body) {
    if (EventLoop::current() == &loop) {
        body();
        return;
    }
    // The task alone holds the promise: a loop destroyed with the task unrun breaks it, and the
    // wait below ends with an error instead of hanging.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    loop.post([done, &body] {
        try {
            body();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    done.reset();
    finished.get();
}

void p_ProcessaMensagens(std::chrono::milliseconds limit) {
    if (EventLoop* loop = EventLoop::current()) {
        loop->run_once(limit);
    } else {
        std::this_thread::sleep_for(limit);
    }
}

} // namespace qorvex::agent
