/*
 * Serves the metrics page over a small HTTP exchange built on asio callbacks. listen() binds the
 * acceptor and start() begins a loop that keeps one accept pending; each accepted socket goes to a
 * Scrape, which collects bytes until the head parses, sends one reply and closes. A Scrape has no
 * owner but its own pending handlers, so it lives until its read or write and its deadline have
 * both let go of it. The number of live Scrapes is what limits new ones.
 */
#include "server/metrics_listener.h"

#include <memory>

#include "server/http_request.h"

namespace qorvex::server {

using asio::ip::tcp;

namespace {

// A monitoring system scrapes now and then; more at once than this are closed unanswered.
constexpr std::size_t max_scrapes = 32;

std::string answer(int status, std::string_view reason, std::string_view type,
                   const std::string& body) {
    // The length is counted from the body, so the two cannot disagree: "bad request\n" is
    // announced as 12 bytes.
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string bad_request() {
    return answer(400, "Bad Request", "text/plain", "bad request\n");
}

} // namespace

// One connection: read a head, answer it, close. Everything runs on the I/O thread, which is
// why the count needs no lock. The count is shared because a scrape still queued when the I/O
// context goes is destroyed after the listener; its handlers, which use the listener, never run
// then.
struct MetricsListener::Scrape : std::enable_shared_from_this<Scrape> {
    Scrape(MetricsListener& owner, tcp::socket s)
        : listener(owner), socket(std::move(s)), deadline(owner.io_), open(owner.open_) {
        ++*open;
    }
    // The slot is held until the last handler lets go, not just until the socket closes.
    ~Scrape() { --*open; }

    void start() {
        // One deadline covers the whole exchange, since it is cancelled only when a read fails or
        // the reply has been written. A peer that reads its answer too slowly is cut off as well.
        // Closing the socket makes the pending read or write complete with an error, which ends
        // the Scrape.
        deadline.expires_after(listener.head_limit_);
        deadline.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec) {
                asio::error_code ignored;
                self->socket.close(ignored);
            }
        });
        read();
    }

    void read() {
        socket.async_read_some(asio::buffer(chunk), [self = shared_from_this()](
                                                        const asio::error_code& ec, std::size_t n) {
            if (ec == asio::error::eof && !self->buffer.empty()) {
                // Ended half way: what came is no request.
                self->reply(bad_request());
                return;
            }
            // A peer that closed without sending a byte lands here too and gets no answer.
            if (ec) {
                // Without this the timer's handler would keep the Scrape, and its slot, until the
                // head limit ran out.
                self->deadline.cancel();
                return;
            }
            self->buffer.append(self->chunk.data(), n);
            self->take();
        });
    }

    void take() {
        HttpRequest request;
        std::size_t head_size = 0;
        std::string problem;
        // The whole buffer is parsed from its start after each read, so a head may arrive in
        // pieces of any size.
        switch (parse_request_head(buffer, request, head_size, problem)) {
        case HeadStatus::incomplete:
            // Checked after the bytes were appended, so the buffer can pass max_head_bytes by at
            // most one chunk of 4096 bytes.
            if (buffer.size() > max_head_bytes) {
                reply(bad_request());
            } else {
                read();
            }
            return;
        case HeadStatus::bad:
            reply(bad_request());
            return;
        case HeadStatus::complete:
            break;
        }
        // Both must match exactly: a HEAD request for the same path gets 404.
        if (request.method == "GET" && request.path == "/metrics") {
            reply(
                answer(200, "OK", "text/plain; version=0.0.4; charset=utf-8", listener.render_()));
        } else {
            reply(answer(404, "Not Found", "text/plain", "not found\n"));
        }
    }

    void reply(std::string text) {
        // async_write only refers to the bytes, so the text moves into a member that lasts until
        // the handler has run.
        out = std::move(text);
        asio::async_write(socket, asio::buffer(out),
                          [self = shared_from_this()](const asio::error_code&, std::size_t) {
                              // The connection closes whether or not the write succeeded;
                              // cancelling the deadline then drops the last reference.
                              asio::error_code ignored;
                              self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                              self->socket.close(ignored);
                              self->deadline.cancel();
                          });
    }

    MetricsListener& listener;
    tcp::socket socket;
    asio::steady_timer deadline;
    std::array<char, 4096> chunk{};
    std::string buffer;
    std::string out;
    std::shared_ptr<std::size_t> open;
};

MetricsListener::MetricsListener(asio::io_context& io, std::function<std::string()> render,
                                 std::chrono::seconds head_limit)
    : io_(io), acceptor_(io), render_(std::move(render)), head_limit_(head_limit) {}

MetricsListener::~MetricsListener() = default;

bool MetricsListener::listen(const ListenAddress& address, std::string& error) {
    asio::error_code ec;
    const auto ip = asio::ip::make_address(address.address, ec);
    if (ec) {
        error = "bad metrics address " + address.address;
        return false;
    }
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(address.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        // Set before bind, where it takes effect: a restarted service can bind again while old
        // connections linger in TIME_WAIT. Each step runs only if the one before succeeded, so ec
        // keeps the first failure for the message.
        acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(16, ec);
    }
    if (ec) {
        error = "cannot listen for metrics on " + address.address + ":" +
                std::to_string(address.port) + ": " + ec.message();
        return false;
    }
    return true;
}

unsigned short MetricsListener::port() const {
    asio::error_code ec;
    // Asks the socket rather than the options, so a configured port 0 yields the port the system
    // chose; 0 when nothing is bound.
    return acceptor_.local_endpoint(ec).port();
}

void MetricsListener::start() {
    accept();
}

void MetricsListener::close() {
    asio::error_code ignored;
    // Ends the accept loop only; scrapes already under way run to their reply or deadline.
    acceptor_.close(ignored);
}

void MetricsListener::accept() {
    acceptor_.async_accept(io_, [this](const asio::error_code& ec, tcp::socket socket) {
        // A connection accepted just before close() may still have its handler queued with no
        // error, hence the second test.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) {
            return;
        }
        // With 32 open, the next socket is closed when it goes out of scope here, and accepting
        // goes on.
        if (!ec && *open_ < max_scrapes) {
            std::make_shared<Scrape>(*this, std::move(socket))->start();
        }
        if (ec) {
            // Out of descriptors: the next accept waits on the API's own recovery pace.
            auto pause = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(100));
            // The handler holds the timer itself, which would otherwise be destroyed, and the wait
            // cancelled, on leaving this block. The return below keeps a second accept from
            // starting beside the delayed one.
            pause->async_wait([this, pause](const asio::error_code& wait_ec) {
                if (!wait_ec && acceptor_.is_open()) {
                    accept();
                }
            });
            return;
        }
        accept();
    });
}

} // namespace qorvex::server
