#pragma once

#include <asio.hpp>
#include <cstddef>
#include <memory>

using SSL_CTX = struct ssl_ctx_st;

namespace qorvex::server {

// What a non-blocking step on a connection came to: finished, or waiting for the socket to be
// readable or writable before it is tried again, or the connection is over.
enum class Io { done, want_read, want_write, closed };

// One accepted connection, plain or TLS, over a non-blocking socket. Never waits: the caller
// waits for the socket (asynchronously on the I/O thread, or in a worker) and retries. Used by
// one thread at a time.
class Transport {
public:
    explicit Transport(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}
    virtual ~Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    virtual Io handshake() = 0;
    // done with got > 0, or why nothing was read.
    virtual Io read(char* data, std::size_t size, std::size_t& got) = 0;
    virtual Io write(const char* data, std::size_t size, std::size_t& put) = 0;
    // A polite end (TLS close_notify) if the socket takes it at once, then the socket closes.
    virtual void close() = 0;

    asio::ip::tcp::socket& socket() { return socket_; }

protected:
    asio::ip::tcp::socket socket_;
};

// The socket is made non-blocking. The TLS form throws std::bad_alloc when OpenSSL cannot
// make the session.
std::unique_ptr<Transport> plain_transport(asio::ip::tcp::socket socket);
std::unique_ptr<Transport> tls_transport(asio::ip::tcp::socket socket, SSL_CTX* context);

} // namespace qorvex::server
