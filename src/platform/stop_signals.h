#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace qorvex::platform {

// Turns the stop signals (SIGTERM from the service manager or kill, SIGINT from a terminal,
// SIGHUP when the terminal goes away) into calls on an ordinary thread, where anything may be
// done: the handler usually posts the stop to the program's event loop.
//
// The constructor blocks those signals in the calling thread, so it must run in main before any
// other thread starts (threads inherit the mask and the signals then reach only the listener).
class StopSignalListener {
public:
    using Handler = std::function<void(int signal_number)>;

    explicit StopSignalListener(Handler handler);
    ~StopSignalListener();
    StopSignalListener(const StopSignalListener&) = delete;
    StopSignalListener& operator=(const StopSignalListener&) = delete;

private:
    void run();

    Handler handler_;
    std::atomic<bool> closing_{false};
    std::thread thread_;
};

// Sends SIGTERM to a process, as the service manager does to stop a service. 0 or the errno.
int send_stop_signal(int pid);

} // namespace qorvex::platform
