/*
 * Accepts connections on one thread and serves each on a detached thread of its own, which reads
 * HTTP requests, passes them to the handler and writes the answers. listen() must succeed before
 * run(), because it binds the acceptor and sets up the TLS context the connection threads read.
 * The threads share the count of open connections and the set of their sockets, both under one
 * mutex. stop() raises a flag and shuts those sockets, which wakes blocked threads; run() and the
 * destructor wait until the count is back at zero.
 */
#include "web/web_server.h"

#include <openssl/ssl.h>
#include <thread>

#include "platform/socket_shutdown.h"
#include "platform/socket_wait.h"
#include "server/http_exchange.h"
#include "server/transport.h"
#include "server/waiting_channel.h"

namespace qorvex::web {
namespace {

// A client must send its request, and take its answer, at a pace that frees the thread soon.
constexpr std::chrono::seconds kProgressPeriod{30};
constexpr int kHandshakeMs = 10000;
// stop() does not touch the acceptor or signal changed_, so an idle accept loop notices the flag
// when one of these waits runs out.
constexpr int kAcceptLookMs = 250;

// The message goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters; the callers here pass fixed texts.
std::string error_body(const char* message) {
    return std::string("{\"erro\":\"") + message + "\"}";
}

// false when the client left or stopped sending.
bool read_more(server::Channel& channel, std::string& buffer) {
    char chunk[4096];
    const std::size_t got = channel.read_some(chunk, sizeof chunk);
    buffer.append(chunk, got);
    return got > 0;
}

bool handshake(server::Transport& transport) {
    for (;;) {
        const server::Io io = transport.handshake();
        if (io == server::Io::done) {
            return true;
        }
        // TLS may need to read or to write next, so the wait follows what the transport asked for.
        // The time limit covers each wait on its own.
        if (io == server::Io::closed ||
            platform::wait_socket(transport.socket().native_handle(), io == server::Io::want_write,
                                  kHandshakeMs) != platform::SocketWait::ready) {
            return false;
        }
    }
}

void send(server::Channel& channel, const WebResponse& response, bool tls, bool keep_alive) {
    // Content-Length counts bytes: "Requisição malformada." is 22 characters but 24 bytes in
    // UTF-8, and 35 with the JSON around it. The body is skipped when the head could not be
    // written.
    const std::string head =
        response_head(response, tls, static_cast<long long>(response.body.size()), keep_alive);
    if (channel.write_all(head.data(), head.size())) {
        channel.write_all(response.body.data(), response.body.size());
    }
}

// Announces Connection: close, and the caller must leave its loop afterwards: unread body bytes
// may still follow, and they would be taken for the next request.
void refuse(server::Channel& channel, int status, const char* message, bool tls) {
    WebResponse response;
    response.status = status;
    response.body = error_body(message);
    send(channel, response, tls, false);
}

} // namespace

std::string response_head(const WebResponse& response, bool tls, long long length,
                          bool keep_alive) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       server::http_reason_phrase(response.status) + "\r\n";
    head += "Content-Type: " + response.content_type + "\r\n";
    if (length >= 0) {
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    // No inline script or style runs, nothing loads from elsewhere, and no other site may frame
    // the console to trick a click onto its buttons.
    head += "Content-Security-Policy: default-src 'self'; script-src 'self'; style-src 'self'; "
            "img-src 'self'; connect-src 'self'; font-src 'self'; object-src 'none'; "
            "base-uri 'none'; form-action 'self'; frame-ancestors 'none'\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "X-Frame-Options: DENY\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "Cross-Origin-Opener-Policy: same-origin\r\n"
            "Cross-Origin-Resource-Policy: same-origin\r\n";
    // A promise to use HTTPS for a year (365 days of 86400 seconds), made only where the answer
    // itself travels over TLS.
    if (tls) {
        head += "Strict-Transport-Security: max-age=31536000\r\n";
    }
    head += response.no_store ? "Cache-Control: no-store\r\n" : "Cache-Control: no-cache\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

WebServer::WebServer(WebHandler& handler, int max_connections)
    : handler_(handler), max_connections_(max_connections), acceptor_(io_) {}

WebServer::~WebServer() {
    // Connection threads are detached and use this object's members, so the object must outlive
    // the last of them.
    stop();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_ == 0; });
}

bool WebServer::listen(const server::ListenAddress& address, const std::string& cert_file,
                       const std::string& key_file, std::string& error) {
    if (!cert_file.empty()) {
        tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1);
        asio::error_code ec;
        tls_->use_certificate_chain_file(cert_file, ec);
        if (!ec) {
            tls_->use_private_key_file(key_file, asio::ssl::context::pem, ec);
        }
        if (ec) {
            error = "cannot load certificate " + cert_file + " or key " + key_file + ": " +
                    ec.message();
            return false;
        }
    }
    asio::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address.address, ec);
    if (ec) {
        error = "listen " + address.address + ": not an IP address";
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(address.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (!ec) {
        // A client can vanish between the readiness check and accept(); in non-blocking mode
        // accept() then returns an error instead of holding up the loop.
        acceptor_.non_blocking(true, ec);
    }
    if (ec) {
        error =
            "listen " + address.address + ":" + std::to_string(address.port) + ": " + ec.message();
        return false;
    }
    return true;
}

// Asks the socket, so a configured port 0 gives the number the system chose. A failed query gives
// 0.
unsigned short WebServer::port() const {
    asio::error_code ec;
    return acceptor_.local_endpoint(ec).port();
}

void WebServer::stop() {
    // Set before the lock is taken: a connection registering meanwhile is either in the set for
    // this loop or sees the flag in serve() and shuts itself.
    stopping_ = true;
    std::lock_guard lock(mutex_);
    for (const int fd : sockets_) {
        platform::shutdown_socket(fd);
    }
}

void WebServer::run() {
    while (!stopping_) {
        {
            // At the bound, new clients wait in the listen queue rather than cost a thread.
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(kAcceptLookMs),
                              [this] { return open_ < max_connections_ || stopping_; });
            // The wait also ends on timeout or stop, so the bound is checked again. With a bound
            // of 8 and 8 open, the loop goes round without accepting.
            if (open_ >= max_connections_) {
                continue;
            }
        }
        if (platform::wait_socket(acceptor_.native_handle(), false, kAcceptLookMs) !=
            platform::SocketWait::ready) {
            continue;
        }
        asio::error_code ec;
        asio::ip::tcp::socket socket(io_);
        acceptor_.accept(socket, ec);
        if (ec) {
            continue;
        }
        {
            // Counted before the thread starts, so the wait at the end cannot miss a connection
            // whose thread has not yet run.
            std::lock_guard lock(mutex_);
            ++open_;
        }
        std::thread([this, s = std::move(socket)]() mutable {
            serve(std::move(s));
            // Notified under the lock, so a waiter cannot go on and destroy changed_ while
            // notify_all() is still using it.
            std::lock_guard lock(mutex_);
            --open_;
            changed_.notify_all();
        }).detach();
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_ == 0; });
}

void WebServer::serve(asio::ip::tcp::socket socket) {
    asio::error_code ec;
    const std::string peer = socket.remote_endpoint(ec).address().to_string();
    std::unique_ptr<server::Transport> transport;
    try {
        transport = tls_ ? server::tls_transport(std::move(socket), tls_->native_handle())
                         : server::plain_transport(std::move(socket));
    } catch (const std::bad_alloc&) {
        return;
    }
    const int fd = transport->socket().native_handle();
    {
        std::lock_guard lock(mutex_);
        sockets_.insert(fd);
        if (stopping_) {
            platform::shutdown_socket(fd);
        }
    }
    // Taken off the list before the descriptor is closed, so a stop never shuts a number that
    // another connection has been given meanwhile.
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex_);
            sockets_.erase(fd);
        }
        transport->close();
    };
    if (!handshake(*transport)) {
        finish();
        return;
    }
    const bool tls = tls_ != nullptr;
    // Outlives each request: bytes past the current body are the start of the next one. With a
    // 120-byte head, a 30-byte body and 200 bytes read, 50 remain.
    std::string buffer;
    bool keep_alive = true;
    while (keep_alive && !stopping_) {
        server::WaitingChannel channel(*transport, kProgressPeriod);
        WebRequest request;
        request.peer = peer;
        request.tls = tls;
        std::size_t head_size = 0;
        std::string problem;
        server::HeadStatus status = server::HeadStatus::incomplete;
        for (;;) {
            status = server::parse_request_head(buffer, request.http, head_size, problem);
            if (status != server::HeadStatus::incomplete) {
                break;
            }
            // Stops a head that never ends from growing the buffer without bound.
            if (buffer.size() > server::max_head_bytes) {
                status = server::HeadStatus::bad;
                break;
            }
            if (!read_more(channel, buffer)) {
                finish();
                return;
            }
            // Parsing restarts from the first byte after each read, so whatever the incomplete
            // attempt filled in is cleared.
            request.http = {};
        }
        if (status == server::HeadStatus::bad) {
            const bool too_large = problem.find("too large") != std::string::npos ||
                                   problem.find("too many") != std::string::npos ||
                                   buffer.size() > server::max_head_bytes;
            refuse(channel, too_large ? 413 : 400,
                   too_large ? "Cabeçalho da requisição grande demais." : "Requisição malformada.",
                   tls);
            break;
        }
        buffer.erase(0, head_size);
        if (request.http.chunked) {
            refuse(channel, 411, "Corpo da requisição sem tamanho declarado.", tls);
            break;
        }
        // Checked before any more of the body is read: 8192 bytes pass, 8193 get 413.
        if (request.http.content_length > static_cast<std::int64_t>(kMaxBodyBytes)) {
            refuse(channel, 413, "Requisição grande demais.", tls);
            break;
        }
        const auto length = static_cast<std::size_t>(request.http.content_length);
        while (buffer.size() < length) {
            if (!read_more(channel, buffer)) {
                finish();
                return;
            }
        }
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);
        keep_alive = request.http.keep_alive;
        if (handler_.is_stream(request)) {
            // A stream only writes: a client that left is seen as the end of its socket.
            const auto gone = [&transport] {
                // The zero timeout keeps the look from waiting. Bytes that did arrive are thrown
                // away, and only a closed end counts as gone.
                if (platform::wait_socket(transport->socket().native_handle(), false, 0) !=
                    platform::SocketWait::ready) {
                    return false;
                }
                char ignored[512];
                std::size_t got = 0;
                return transport->read(ignored, sizeof ignored, got) == server::Io::closed;
            };
            handler_.stream(request, channel, stopping_, gone);
            break;
        }
        WebResponse response;
        try {
            response = handler_.handle(request);
        } catch (const std::exception&) {
            // A handler's failure costs this connection, not the process: an exception leaving a
            // thread function would end the program.
            response.status = 500;
            response.body = error_body("Erro interno do console.");
            keep_alive = false;
        }
        send(channel, response, tls, keep_alive);
    }
    finish();
}

} // namespace qorvex::web
