#pragma once

// StallCutter: shuts a socket down, from a thread of its own, once nothing has moved on it for
// a limit. libssh2 1.10 can loop for ever inside a blocking SFTP read whose channel the server
// ended midway (it retries the read without waiting and without its own time-out); a socket
// shut down ends that loop with an error the caller reports as a lost connection.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qorvex::transports {

class StallCutter {
public:
    // limit_ms <= 0 watches nothing.
    StallCutter(int socket, int limit_ms);
    ~StallCutter();
    StallCutter(const StallCutter&) = delete;
    StallCutter& operator=(const StallCutter&) = delete;

    // Bytes moved: the limit counts again from now.
    void moved();

private:
    void watch();

    const int socket_;
    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point last_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace qorvex::transports
