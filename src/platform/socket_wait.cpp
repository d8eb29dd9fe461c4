/*
 * Waits on one descriptor with poll, resuming after signals against a fixed deadline.
 */
#include "platform/socket_wait.h"

#include <cerrno>
#include <chrono>
#include <poll.h>

namespace qorvex::platform {

SocketWait wait_socket(int fd, bool for_write, int timeout_ms) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd p{fd, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        // The time left is worked out anew each round: a 500 ms wait interrupted after 200
        // continues for about 300. A negative value would make poll wait forever, hence the 0.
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

} // namespace qorvex::platform
