/*
 * Collects the stop signals with sigwait on a thread of its own, which passes them to the handler
 * one at a time. The destructor sets closing_, wakes that thread and joins it.
 */
#include "platform/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <signal.h>
#include <utility>

namespace qorvex::platform {
namespace {

sigset_t stop_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

StopSignalListener::StopSignalListener(Handler handler) : handler_(std::move(handler)) {
    const sigset_t set = stop_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Started after the mask is set, so the listener inherits the blocked signals, as sigwait
    // requires.
    thread_ = std::thread([this] { run(); });
}

StopSignalListener::~StopSignalListener() {
    // Must come before the wake-up signal, or the listener could take that SIGTERM for a real stop
    // and call the handler.
    closing_.store(true);
    // A signal aimed at the listener itself wakes its sigwait; closing_ makes it leave.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void StopSignalListener::run() {
    const sigset_t set = stop_signal_set();
    for (;;) {
        int number = 0;
        if (sigwait(&set, &number) != 0) {
            continue;
        }
        if (closing_.load()) {
            return;
        }
        handler_(number);
    }
}

int send_stop_signal(int pid) {
    return ::kill(pid, SIGTERM) == 0 ? 0 : errno;
}

} // namespace qorvex::platform
