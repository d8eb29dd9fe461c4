/*
 * Runs one session body on its own thread and hands its end back to the main loop. The constructor
 * raises the shared flag, start() launches the thread, and body() calls the subclass's Execute().
 * However that ends, body() then posts a closure that clears the flag first and calls the handler
 * second, so the handler already finds the session marked as ended.
 */
#include "agent/core/session_thread.h"

#include <exception>
#include <string>
#include <utility>

#include "agent/core/agent_identity.h"
#include "shared/event_log.h"

namespace qorvex::agent {

SessionThread::SessionThread(int v_IndTh, std::atomic<bool>& alive, EventLoop& main_loop,
                             TerminationHandler on_terminate)
    : v_IndTh_(v_IndTh), alive_(alive), main_loop_(main_loop),
      on_terminate_(std::move(on_terminate)) {
    alive_.store(true);
}

SessionThread::~SessionThread() {
    join();
}

void SessionThread::join() {
    // False before start() and after an earlier join, so a subclass destructor may call this and
    // the base destructor repeat it harmlessly.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SessionThread::start() {
    thread_ = std::thread([this] { body(); });
}

void SessionThread::body() {
    try {
        Execute();
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999,
                           "Excecao na sessao " + std::to_string(v_IndTh_) + ": " + error.what(),
                           kDisplayName);
    } catch (...) {
        // An exception leaving a thread function would end the whole process, so types without a
        // what() are caught as well.
        p_LogEventoWindows(kServiceName, 999, "Excecao na sessao " + std::to_string(v_IndTh_),
                           kDisplayName);
    }
    // The flag and the handler belong to the main thread; the object stays alive until the
    // controller has seen the flag cleared.
    main_loop_.post([this] {
        alive_.store(false);
        if (on_terminate_) {
            on_terminate_(*this);
        }
    });
}

ActivationThread::ActivationThread(int v_IndTh, std::atomic<bool>& alive, EventLoop& main_loop,
                                   TerminationHandler on_terminate, Body activation)
    : SessionThread(v_IndTh, alive, main_loop, std::move(on_terminate)),
      activation_(std::move(activation)) {}

void ActivationThread::Execute() {
    if (activation_) {
        activation_(*this);
    }
}

} // namespace qorvex::agent
