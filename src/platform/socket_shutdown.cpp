/*
 * Ends socket traffic without closing the descriptor.
 */
#include "platform/socket_shutdown.h"

#include <sys/socket.h>

namespace qorvex::platform {

void shutdown_socket(int fd) {
    ::shutdown(fd, SHUT_RDWR);
}

void cut_socket(int fd) {
    // Linger on with zero seconds turns close into a reset.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::shutdown(fd, SHUT_RDWR);
}

} // namespace qorvex::platform
