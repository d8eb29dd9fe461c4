#pragma once

// TThreadEnviaEmail: sends the error mail on a thread of its own, so the task or activation that
// moved the files goes on at once. Each thread sends once and ends by itself; MailThreads counts
// them so their owner can wait for the ones still running before it goes away.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "agent/core/event_loop.h"

namespace qorvex::agent {

class MailThreads;

class TThreadEnviaEmail {
public:
    // v_Sincronizar: the sending is posted to the main thread's loop and waited for there.
    TThreadEnviaEmail(bool v_Sincronizar, std::function<void()> send);

    const bool v_Sincronizar;

private:
    friend class MailThreads;
    void Execute(EventLoop& main_loop);

    std::function<void()> send_;
};

class MailThreads {
public:
    explicit MailThreads(EventLoop& main_loop) : main_loop_(main_loop) {}
    // Waits for the threads still running (see wait_all).
    ~MailThreads();
    MailThreads(const MailThreads&) = delete;
    MailThreads& operator=(const MailThreads&) = delete;

    // Starts the thread; it frees itself when done.
    void start(std::unique_ptr<TThreadEnviaEmail> thread);
    // Waits until no thread runs, pumping the main loop meanwhile (a synchronised thread waits
    // for it). Call it on the main loop's thread.
    void wait_all();
    int running() const;

private:
    EventLoop& main_loop_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
};

} // namespace qorvex::agent
