#pragma once

// An outgoing TCP connection for the protocol libraries that work on a socket we hand them.

#include <string>

namespace qorvex::platform {

// Why a connection was not made.
struct TcpConnectError {
    bool unresolved = false; // the name gave no address
    int error_number = 0;    // of the last address tried, when it was resolved
    std::string text;        // the system's words
};

// Resolves host (IPv4 or IPv6 only, as asked) and connects to the first address that answers
// within timeout_ms (0: the system's own limit). Returns a blocking socket with TCP_NODELAY, or -1
// with the reason in error.
int tcp_connect(const std::string& host, int port, bool ipv6, int timeout_ms,
                TcpConnectError& error);

// Closes a socket from tcp_connect; -1 is ignored.
void close_socket(int socket);

} // namespace qorvex::platform
