/*
 * Runs each mail send on a detached thread and counts the running ones under a mutex. start raises
 * the count before it launches the thread, and the thread lowers it once its job object is gone.
 * wait_all, which the destructor also calls, waits for a count of zero and keeps pumping the main
 * loop meanwhile.
 */
#include "agent/core/logging/mail_thread.h"

#include <chrono>
#include <exception>
#include <thread>

#include "agent/core/agent_identity.h"
#include "agent/core/session/thread_sync.h"
#include "shared/event_log.h"

namespace qorvex::agent {

TThreadEnviaEmail::TThreadEnviaEmail(bool sincronizar, std::function<void()> send)
    : v_Sincronizar(sincronizar), send_(std::move(send)) {}

void TThreadEnviaEmail::Execute(EventLoop& main_loop) {
    if (v_Sincronizar) {
        p_Sincroniza(main_loop, send_);
    } else {
        send_();
    }
}

MailThreads::~MailThreads() {
    wait_all();
}

void MailThreads::start(std::unique_ptr<TThreadEnviaEmail> thread) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the launch, so a wait_all that follows at once cannot see zero and return
        // early.
        ++running_;
    }
    std::thread([this, owned = std::move(thread)]() mutable {
        // An exception that left a thread function would end the process, so both handlers turn it
        // into an event log entry.
        try {
            owned->Execute(main_loop_);
        } catch (const std::exception& error) {
            p_LogEventoWindows(kServiceName, 999,
                               std::string("Excecao em TThreadEnviaEmail: ") + error.what(),
                               kApplicationTitle);
        } catch (...) {
            p_LogEventoWindows(kServiceName, 999, "Excecao em TThreadEnviaEmail",
                               kApplicationTitle);
        }
        // Destroys the callable and its captures before the count falls, so they do not outlive
        // wait_all.
        owned.reset();
        std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
    }).detach();
}

void MailThreads::wait_all() {
    std::unique_lock lock(mutex_);
    while (running_ > 0) {
        // Released while pumping, because a finishing thread needs this mutex to lower the count.
        lock.unlock();
        main_loop_.run_once(std::chrono::milliseconds(50));
        lock.lock();
        ended_.wait_for(lock, std::chrono::milliseconds(1), [this] { return running_ == 0; });
    }
}

int MailThreads::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

} // namespace qorvex::agent
