#include "server/waiting_channel.h"

#include <algorithm>

#include "platform/socket_wait.h"

namespace qorvex::server {

using clock = std::chrono::steady_clock;

WaitingChannel::WaitingChannel(Transport& transport, std::chrono::milliseconds period)
    : transport_(transport), period_(period), window_end_(clock::now() + period) {}

void WaitingChannel::progressed(std::size_t bytes) {
    window_bytes_ += static_cast<std::int64_t>(bytes);
    if (window_bytes_ >= progress_bytes) {
        window_bytes_ = 0;
        window_end_ = clock::now() + period_;
    }
}

bool WaitingChannel::wait(Io want) {
    if (want != Io::want_read && want != Io::want_write) {
        return false;
    }
    // Past the window the socket is still looked at once: work of our own (hashing, syncing)
    // may have used the time, and a peer that is ready is not the one being slow.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(window_end_ - clock::now());
    int timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    return platform::wait_socket(transport_.socket().native_handle(), want == Io::want_write,
                                 timeout) == platform::SocketWait::ready;
}

std::size_t WaitingChannel::read_some(char* data, std::size_t size) {
    for (;;) {
        std::size_t got = 0;
        Io io = transport_.read(data, size, got);
        if (io == Io::done) {
            progressed(got);
            return got;
        }
        if (!wait(io)) {
            return 0;
        }
    }
}

bool WaitingChannel::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        std::size_t put = 0;
        Io io = transport_.write(data, size, put);
        if (io == Io::done) {
            progressed(put);
            data += put;
            size -= put;
        } else if (!wait(io)) {
            return false;
        }
    }
    return true;
}

} // namespace qorvex::server
