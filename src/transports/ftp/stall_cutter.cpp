#include "transports/ftp/stall_cutter.h"

#include "platform/socket_shutdown.h"

namespace qorvex::transports {

StallCutter::StallCutter(int socket, int limit_ms)
    : socket_(socket), limit_(limit_ms), last_(std::chrono::steady_clock::now()) {
    if (limit_ms > 0 && socket >= 0) {
        thread_ = std::thread([this] { watch(); });
    }
}

StallCutter::~StallCutter() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void StallCutter::moved() {
    std::lock_guard lock(mutex_);
    last_ = std::chrono::steady_clock::now();
}

void StallCutter::watch() {
    std::unique_lock lock(mutex_);
    while (!done_) {
        const auto due = last_ + limit_;
        if (std::chrono::steady_clock::now() >= due) {
            platform::shutdown_socket(socket_);
            return;
        }
        wake_.wait_until(lock, due);
    }
}

} // namespace qorvex::transports
