#pragma once

// The thread of one activation of a session kind. The controller creates at most one per kind;
// the kind's "alive" flag is set by the constructor, before the thread runs, and cleared on the
// main thread's loop when the body has ended, where the termination handler then runs. Threads
// are never killed: a body ends by polling Terminated() and the controller's stop flag.

#include <atomic>
#include <functional>
#include <thread>

#include "agent/core/event_loop.h"

namespace qorvex::agent {

class SessionThread {
public:
    // Runs on the main loop after the body has ended and the alive flag was cleared.
    using TerminationHandler = std::function<void(SessionThread&)>;

    SessionThread(int v_IndTh, std::atomic<bool>& alive, EventLoop& main_loop,
                  TerminationHandler on_terminate);
    virtual ~SessionThread(); // joins the thread
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    void start();
    // Asks the body to end; it sees this through Terminated().
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    int v_IndTh() const { return v_IndTh_; }

protected:
    // The activation's work. Errors are caught around it and go to the system log.
    virtual void Execute() = 0;
    // The loop of the main thread, where the termination handler runs and synchronised bodies go.
    EventLoop& main_loop() { return main_loop_; }
    // Waits for the body to end. A subclass whose Execute uses its own members calls it from its
    // destructor, before those members go.
    void join();

private:
    void body();

    int v_IndTh_;
    std::atomic<bool>& alive_;
    EventLoop& main_loop_;
    TerminationHandler on_terminate_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

// The activation of a kind until the session framework provides the kinds' own threads: runs the
// body it is given, which may be empty.
class ActivationThread : public SessionThread {
public:
    using Body = std::function<void(SessionThread&)>;

    ActivationThread(int v_IndTh, std::atomic<bool>& alive, EventLoop& main_loop,
                     TerminationHandler on_terminate, Body activation);

protected:
    void Execute() override;

private:
    Body activation_;
};

} // namespace qorvex::agent
