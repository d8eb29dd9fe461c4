/*
 * Answers readiness questions about one socket through poll. wait_socket blocks up to a deadline,
 * while idle_socket only looks, peeking one byte to tell waiting data from an end. Both retry
 * calls interrupted by a signal.
 */
#include "platform/socket_wait.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

namespace qorvex::platform {

SocketWait wait_socket(int fd, bool for_write, int timeout_ms) {
    using clock = std::chrono::steady_clock;
    // A fixed deadline keeps signals from stretching the wait: 500 ms interrupted after 200 polls
    // again for about 300. A negative timeout acts as 0.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd p{fd, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0) {
            return SocketWait::ready;
        }
        if (ready == 0) {
            return SocketWait::timed_out;
        }
        if (errno != EINTR) {
            return SocketWait::failed;
        }
    }
}

IdleSocket idle_socket(int fd) {
    // poll skips negative descriptors, which would then look quiet.
    if (fd < 0) {
        return IdleSocket::closed;
    }
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0 || (p.revents & (POLLERR | POLLNVAL)) != 0) {
        return IdleSocket::closed;
    }
    if (ready == 0) {
        return IdleSocket::quiet;
    }
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        return IdleSocket::pending;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return IdleSocket::quiet;
    }
    // A recv of 0 bytes, the peer's orderly end, lands here with real errors.
    return IdleSocket::closed;
}

} // namespace qorvex::platform
