/*
 * Moves bytes over a non-blocking socket, either plainly or through OpenSSL, behind one Transport
 * interface. The factory functions at the end switch the socket to non-blocking mode and then move
 * it into the chosen class. Calls never wait: they return done, closed, or the readiness to wait
 * for before the caller tries again. With TLS, handshake() has to be repeated until it gives done.
 */
#include "server/transport.h"

#include <new>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace qorvex::server {

namespace {

class PlainTransport final : public Transport {
public:
    using Transport::Transport;
    Io handshake() override { return Io::done; }
    Io read(char* data, std::size_t size, std::size_t& got) override {
        asio::error_code ec;
        got = socket_.read_some(asio::buffer(data, size), ec);
        if (ec == asio::error::would_block) {
            return Io::want_read;
        }
        // A read of 0 bytes without an error means the peer has ended its side, so it counts as
        // closed. A size of 0 would look the same, so pass a non-empty buffer.
        return ec || got == 0 ? Io::closed : Io::done;
    }
    Io write(const char* data, std::size_t size, std::size_t& put) override {
        asio::error_code ec;
        put = socket_.write_some(asio::buffer(data, size), ec);
        if (ec == asio::error::would_block) {
            return Io::want_write;
        }
        // done can mean a partial write: with size 1000 and put 400, the caller still has 600
        // bytes to send.
        return ec ? Io::closed : Io::done;
    }
    void close() override {
        asio::error_code ec;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }
};

class TlsTransport final : public Transport {
public:
    TlsTransport(asio::ip::tcp::socket socket, SSL_CTX* context)
        : Transport(std::move(socket)), ssl_(SSL_new(context)) {
        // The destructor does not run when a constructor throws, so ssl_ is freed here. SSL_free
        // accepts null, which covers a failed SSL_new.
        if (ssl_ == nullptr || SSL_set_fd(ssl_, socket_.native_handle()) != 1) {
            SSL_free(ssl_);
            ERR_clear_error();
            throw std::bad_alloc();
        }
        SSL_set_accept_state(ssl_);
    }
    ~TlsTransport() override { SSL_free(ssl_); }

    Io handshake() override { return outcome(SSL_do_handshake(ssl_)); }
    Io read(char* data, std::size_t size, std::size_t& got) override {
        got = 0;
        return outcome(SSL_read_ex(ssl_, data, size, &got));
    }
    Io write(const char* data, std::size_t size, std::size_t& put) override {
        put = 0;
        return outcome(SSL_write_ex(ssl_, data, size, &put));
    }
    void close() override {
        // OpenSSL forbids SSL_shutdown after a fatal error, and it fails during a handshake. One
        // call sends the closing alert without waiting for the peer's.
        if (!failed_ && SSL_is_init_finished(ssl_) == 1) {
            SSL_shutdown(ssl_);
        }
        ERR_clear_error();
        asio::error_code ec;
        socket_.close(ec);
    }

private:
    // Has to follow the SSL call directly on the same thread, since SSL_get_error also looks at
    // that thread's error queue. A read may give want_write and a write want_read, because TLS has
    // messages of its own to exchange.
    Io outcome(int result) {
        if (result > 0) {
            return Io::done;
        }
        switch (SSL_get_error(ssl_, result)) {
        case SSL_ERROR_WANT_READ:
            return Io::want_read;
        case SSL_ERROR_WANT_WRITE:
            return Io::want_write;
        default:
            // The error queue belongs to the thread; the next connection served by it must not
            // find this one's errors there.
            failed_ = true;
            ERR_clear_error();
            return Io::closed;
        }
    }

    SSL* ssl_;
    bool failed_ = false;
};

void make_non_blocking(asio::ip::tcp::socket& socket) {
    socket.non_blocking(true);
    // OpenSSL uses the descriptor directly, past asio, so the descriptor itself must not block.
    socket.native_non_blocking(true);
    asio::error_code ec;
    // Failure to set no_delay is ignored, as it costs only latency; the two calls above throw.
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
}

} // namespace

std::unique_ptr<Transport> plain_transport(asio::ip::tcp::socket socket) {
    make_non_blocking(socket);
    return std::make_unique<PlainTransport>(std::move(socket));
}

std::unique_ptr<Transport> tls_transport(asio::ip::tcp::socket socket, SSL_CTX* context) {
    make_non_blocking(socket);
    return std::make_unique<TlsTransport>(std::move(socket), context);
}

} // namespace qorvex::server
