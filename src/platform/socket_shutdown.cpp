/*
 * Ends a socket's traffic and ignores shutdown's result, so failures go unreported.
 */
#include "platform/socket_shutdown.h"

#include <sys/socket.h>

namespace qorvex::platform {

void shutdown_socket(int fd) {
    ::shutdown(fd, SHUT_RDWR);
}

} // namespace qorvex::platform
