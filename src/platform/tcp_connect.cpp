/*
 * Resolves a host name and tries its addresses in order until one accepts a TCP connection.
 * tcp_connect makes a socket for each address and hands it to connect_one, which switches it to
 * non-blocking so that the wait can be bounded, then back to blocking. The socket that succeeds
 * passes to the caller, who gives it back through close_socket; the failed ones are closed on the
 * spot.
 */
#include "platform/tcp_connect.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qorvex::platform {

namespace {

bool set_blocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// 0 on success, else the errno of the failure (ETIMEDOUT when the time ran out).
int connect_one(int fd, const addrinfo& address, int timeout_ms) {
    if (!set_blocking(fd, false)) {
        return errno;
    }
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        // EINPROGRESS means the handshake goes on in the background; another errno is final for
        // this address.
        if (errno != EINPROGRESS) {
            return errno;
        }
        pollfd p{fd, POLLOUT, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, timeout_ms > 0 ? timeout_ms : -1);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            return ETIMEDOUT;
        }
        if (ready < 0) {
            return errno;
        }
        // A writable socket only says that the attempt has ended; SO_ERROR holds how, for instance
        // ECONNREFUSED.
        int so_error = 0;
        socklen_t len = sizeof(so_error);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) {
            return errno;
        }
        if (so_error != 0) {
            return so_error;
        }
    }
    return set_blocking(fd, true) ? 0 : errno;
}

} // namespace

int tcp_connect(const std::string& host, int port, bool ipv6, int timeout_ms,
                TcpConnectError& error) {
    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        error = {true, 0, ::gai_strerror(rc)};
        return -1;
    }
    int result = -1;
    int last_error = 0;
    // The time limit counts anew for each address: three silent ones at 5000 ms take about 15
    // seconds.
    for (addrinfo* a = found; a != nullptr && result < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            last_error = errno;
            continue;
        }
        // Stored before close, which may change errno. A later address overwrites it, so the
        // caller sees the last failure.
        last_error = connect_one(fd, *a, timeout_ms);
        if (last_error == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            result = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (result < 0) {
        error = {false, last_error, std::strerror(last_error)};
    }
    return result;
}

void close_socket(int socket) {
    if (socket >= 0) {
        ::close(socket);
    }
}

} // namespace qorvex::platform
