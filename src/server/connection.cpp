#include "server/connection.h"

#include "platform/socket_shutdown.h"
#include "quorvanel/result_codes.h"
#include "server/api.h"
#include "server/http_exchange.h"
#include "server/listing_waits.h"
#include "server/log.h"
#include "server/proxy_header.h"
#include "server/readiness.h"
#include "server/service_metrics.h"
#include "server/waiting_channel.h"
#include "server/worker_pool.h"

namespace qorvex::server {

namespace rc = quorvanel::rc;

namespace {

// A body up to this size arrives on the I/O thread with its head, under the head's deadline:
// a logon or a query that trickles in holds no worker.
constexpr std::int64_t prefetched_body_bytes = 64 * 1024;
// An unfinished head is parsed again (for its size and its first faults) after this much more.
constexpr std::size_t reparse_bytes = 4096;

std::string lower_ascii(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

// The lock is held through the wake calls: a worker must take it in set_busy(false) before it lets
// go of its connection, so the raw pointers in the set stay valid here.
void ConnectionHost::wake_busy() {
    std::lock_guard lock(busy_mutex);
    for (auto* c : busy) {
        c->wake();
    }
}

void ConnectionHost::close_idle() {
    std::lock_guard lock(busy_mutex);
    for (auto* c : waiting) {
        c->stop_waiting();
    }
}

Connection::Connection(ConnectionHost& host, std::unique_ptr<Transport> transport, std::string peer,
                       bool refusing, bool proxied)
    : host_(host), transport_(std::move(transport)), deadline_(host.io), peer_(std::move(peer)),
      refusing_(refusing), proxied_(proxied) {
    ++(refusing_ ? host_.refusing : host_.live);
}

Connection::~Connection() {
    enlist(host_.waiting, false);
    if (host_.listings != nullptr) {
        host_.listings->drop(this);
    }
    --(refusing_ ? host_.refusing : host_.live);
}

void Connection::start() {
    arm(host_.head);
    if (proxied_) {
        proxy_step();
    } else {
        handshake_step();
    }
}

// The header is looked at before it is taken, so not one byte of the TLS handshake behind it
// is read here; what is taken while it is incomplete is all header.
void Connection::proxy_step() {
    char block[max_proxy_header];
    auto& socket = transport_->socket();
    asio::error_code ec;
    const std::size_t room = max_proxy_header - proxy_header_.size();
    std::size_t seen =
        socket.receive(asio::buffer(block, room), asio::socket_base::message_peek, ec);
    if (ec == asio::error::would_block) {
        wait_for(Io::want_read, &Connection::proxy_step);
        return;
    }
    if (ec || seen == 0) {
        finish();
        return;
    }
    const std::string candidate = proxy_header_ + std::string(block, seen);
    ProxyHeader header;
    const ProxyParse parsed = parse_proxy_header(candidate, header);
    if (parsed == ProxyParse::bad) {
        host_.handshake_log.note("closed " + peer_ + ": no valid PROXY header from this balancer");
        finish();
        return;
    }
    const std::size_t take =
        parsed == ProxyParse::done ? header.length - proxy_header_.size() : seen;
    std::size_t taken = socket.receive(asio::buffer(block, take), 0, ec);
    if (ec || taken != take) {
        finish();
        return;
    }
    if (parsed == ProxyParse::incomplete) {
        proxy_header_.append(block, taken);
        wait_for(Io::want_read, &Connection::proxy_step);
        return;
    }
    std::string().swap(proxy_header_);
    if (header.has_source) {
        peer_ = header.source;
    }
    handshake_step();
}

void Connection::wake() {
    platform::cut_socket(transport_->socket().native_handle());
}

void Connection::stop_waiting() {
    asio::error_code ignored;
    transport_->socket().cancel(ignored);
}

// Cancelling a timer does not recall a handler that is already queued with success, so each
// handler remembers its generation. If arm() gave out 1 and disarm() has since moved on to 2, the
// late handler sees the mismatch and does nothing.
void Connection::arm(std::chrono::seconds limit) {
    std::uint64_t generation = ++generation_;
    deadline_.expires_after(limit);
    deadline_.async_wait([self = shared_from_this(), generation](const asio::error_code& ec) {
        if (ec || generation != self->generation_) {
            return;
        }
        self->expired_ = true;
        if (self->head_started_) {
            self->host_.slow_log.note("closed " + self->peer_ + ": request head not complete in " +
                                      std::to_string(self->host_.head.count()) + " s");
        }
        // Cancelling completes the pending socket wait with an error, and wait_for() then finishes
        // the connection. expired_ is set first to catch a wait that had already succeeded and is
        // merely queued.
        asio::error_code ignored;
        self->transport_->socket().cancel(ignored);
    });
}

void Connection::disarm() {
    ++generation_;
    deadline_.cancel();
}

void Connection::wait_for(Io want, void (Connection::*then)()) {
    auto kind = want == Io::want_write ? asio::ip::tcp::socket::wait_write
                                       : asio::ip::tcp::socket::wait_read;
    transport_->socket().async_wait(
        kind, [self = shared_from_this(), then](const asio::error_code& ec) {
            if (ec == asio::error::operation_aborted && !self->expired_ && self->host_.draining &&
                !self->host_.stopping) {
                ((*self).*then)();
                return;
            }
            if (ec || self->expired_ || self->host_.stopping) {
                self->finish();
                return;
            }
            ((*self).*then)();
        });
}

void Connection::handshake_step() {
    Io io = transport_->handshake();
    if (io == Io::done) {
        await_request();
    } else if (io == Io::closed) {
        host_.handshake_log.note("TLS handshake with " + peer_ + " failed");
        finish();
    } else {
        wait_for(io, &Connection::handshake_step);
    }
}

void Connection::await_request() {
    head_started_ = !buffer_.empty();
    if (host_.draining && !head_started_) {
        finish();
        return;
    }
    enlist(host_.waiting, !head_started_);
    if (!head_started_) {
        // Thousands of connections wait here: none keeps the last request's buffer.
        std::string().swap(buffer_);
        request_ = HttpRequest{};
    }
    arm(head_started_ || refusing_ ? host_.head : host_.idle);
    read_step();
}

void Connection::read_step() {
    for (;;) {
        switch (take_head()) {
        case Next::over:
            return;
        case Next::serve:
            dispatch();
            return;
        case Next::read_more:
            break;
        }
        char block[16384];
        std::size_t got = 0;
        Io io = transport_->read(block, sizeof block, got);
        if (io == Io::closed) {
            finish();
            return;
        }
        if (io != Io::done) {
            if (host_.draining && !head_started_) {
                finish();
                return;
            }
            wait_for(io, &Connection::read_step);
            return;
        }
        if (!head_started_) {
            // From the first byte the whole head has its own deadline, however it trickles in.
            head_started_ = true;
            enlist(host_.waiting, false);
            arm(host_.head);
        }
        buffer_.append(block, got);
    }
}

Connection::Next Connection::take_head() {
    if (head_size_ == 0) {
        bool ended = buffer_.find("\r\n\r\n", scanned_ > 3 ? scanned_ - 3 : 0) != std::string::npos;
        scanned_ = buffer_.size();
        // Parsing again at every byte of a head that trickles in would cost this thread the
        // square of the head's length.
        if (!ended && buffer_.size() < parsed_at_ + reparse_bytes) {
            return Next::read_more;
        }
        parsed_at_ = buffer_.size();
        std::string problem;
        switch (parse_request_head(buffer_, request_, head_size_, problem)) {
        case HeadStatus::incomplete:
            head_size_ = 0;
            return Next::read_more;
        case HeadStatus::bad:
            log_line("malformed request from " + peer_ + ": " + problem);
            answer_now(rc::bad_data, Operation::other);
            finish();
            return Next::over;
        case HeadStatus::complete:
            break;
        }
        if (refusing_) {
            answer_now(rc::too_many_connections, operation_of(request_));
            finish();
            return Next::over;
        }
        if (is_health_check()) {
            answer_health();
            finish();
            return Next::over;
        }
        if (host_.draining) {
            // The control takes 104 as "try later"; the balancer sends the next connection to
            // another instance.
            answer_now(rc::too_many_connections, operation_of(request_));
            finish();
            return Next::over;
        }
    }
    // A client that waits for "100 Continue" sends nothing more until the handler answers.
    bool small = !request_.chunked && request_.content_length <= prefetched_body_bytes &&
                 lower_ascii(request_.header("expect")) != "100-continue";
    if (small && static_cast<std::int64_t>(buffer_.size() - head_size_) < request_.content_length) {
        return Next::read_more;
    }
    buffer_.erase(0, head_size_);
    head_size_ = scanned_ = parsed_at_ = 0;
    return Next::serve;
}

void Connection::answer_now(int code, Operation operation) {
    WaitingChannel channel(*transport_, std::chrono::milliseconds(0));
    ResponseWriter response(channel, false, activity_);
    response.code(code);
    service_metrics().request(operation, code, 0, response.bytes_written(), 0);
}

bool Connection::is_health_check() const {
    return host_.readiness != nullptr && request_.method == "GET" && request_.path == "/health";
}

void Connection::answer_health() {
    auto state = host_.readiness->answer();
    WaitingChannel channel(*transport_, std::chrono::milliseconds(0));
    ResponseWriter(channel, false, activity_)
        .text(state.ready ? 200 : 503, state.ready ? rc::ok : rc::too_many_connections,
              state.ready ? "ok\n" : state.reason + "\n");
}

void Connection::dispatch() {
    disarm();
    enlist(host_.busy, true);
    try {
        host_.workers.post([self = shared_from_this()] { self->serve(); });
    } catch (const std::exception& e) {
        log_line("cannot serve " + peer_ + ": " + e.what());
        enlist(host_.busy, false);
        finish();
    }
}

void Connection::finish() {
    disarm();
    transport_->close();
}

void Connection::enlist(std::set<Connection*>& list, bool in) {
    std::lock_guard lock(host_.busy_mutex);
    if (in) {
        list.insert(this);
    } else {
        list.erase(this);
    }
}

void Connection::serve() {
    Served served = Served::close;
    try {
        served = serve_requests();
    } catch (const std::exception& e) {
        // Out of memory outside a handler: this connection ends, the service goes on.
        log_line("connection from " + peer_ + " dropped: " + e.what());
    }
    enlist(host_.busy, false);
    if (served != Served::close) {
        try {
            if (served == Served::hold) {
                asio::post(host_.io, [self = shared_from_this()] { self->hold_listing(); });
            } else {
                asio::post(host_.io, [self = shared_from_this()] { self->await_request(); });
            }
            return;
        } catch (const std::exception& e) {
            log_line("connection from " + peer_ + " dropped: " + e.what());
        }
    }
    transport_->close();
}

void Connection::hold_listing() {
    const std::uint64_t generation = ++hold_generation_;
    std::weak_ptr<Connection> weak = weak_from_this();
    ListingWaits::Held held{listing_.key, listing_.context_id, std::move(listing_.recipients),
                            [weak, generation, &io = host_.io](bool final) {
                                asio::post(io, [weak, generation, final] {
                                    if (auto self = weak.lock()) {
                                        self->release_listing(generation, final);
                                    }
                                });
                            }};
    held_ = true;
    const auto outcome = host_.draining || host_.stopping
                             ? ListingWaits::Hold::refused
                             : host_.listings->hold(this, std::move(held), listing_.seen);
    if (outcome != ListingWaits::Hold::held) {
        release_listing(generation, outcome == ListingWaits::Hold::refused);
        return;
    }
    auto self = shared_from_this();
    deadline_.expires_at(*listing_.until);
    deadline_.async_wait([self, generation](const asio::error_code& ec) {
        if (!ec) {
            self->release_listing(generation, false);
        }
    });
    // The client sends nothing while it waits for the answer: anything readable is its leaving
    // (or a fault), and the listing is answered now rather than held for nobody.
    transport_->socket().async_wait(asio::ip::tcp::socket::wait_read,
                                    [self, generation](const asio::error_code& ec) {
                                        if (!ec) {
                                            self->release_listing(generation, true);
                                        }
                                    });
}

void Connection::release_listing(std::uint64_t generation, bool final) {
    if (!held_ || generation != hold_generation_) {
        return;
    }
    held_ = false;
    ++hold_generation_;
    host_.listings->drop(this);
    asio::error_code ignored;
    transport_->socket().cancel(ignored);
    if (final) {
        listing_.until = std::chrono::steady_clock::now();
    }
    // The wait ran out, a file may have come, or the answer is due now: served again on a
    // worker, where an empty listing past its wait is answered as one.
    dispatch();
}

Connection::Served Connection::serve_requests() {
    WaitingChannel channel(*transport_, host_.idle);
    for (;;) {
        // A listing that may be held runs again later on the same request, so its body (small,
        // read with the head) is kept.
        const bool may_hold = host_.listings != nullptr && request_.method == "POST" &&
                              request_.path == "/v1/files/query" && !request_.chunked &&
                              request_.content_length <= prefetched_body_bytes &&
                              static_cast<std::int64_t>(buffer_.size()) >= request_.content_length;
        std::string kept = may_hold ? buffer_ : std::string();
        listing_.allowed = may_hold && !host_.draining;
        listing_.hold = false;
        if (may_hold) {
            listing_.seen = host_.listings->sequence();
        }
        BodyReader body(channel, buffer_, request_, activity_);
        ResponseWriter response(channel, request_.keep_alive && !host_.draining, activity_);
        const auto began = std::chrono::steady_clock::now();
        bool failed = false;
        try {
            host_.api.handle(request_, body, response, peer_, &listing_);
            if (listing_.hold && !response.sent()) {
                buffer_ = std::move(kept);
                return Served::hold;
            }
        } catch (const std::exception& e) {
            log_line("request from " + peer_ + " failed: " + e.what());
            if (!response.sent()) {
                response.close_after();
                response.code(rc::exception);
            }
            failed = true;
        }
        listing_ = ListingWait{};
        service_metrics().request(operation_of(request_), response.result_code(), body.bytes_read(),
                                  response.bytes_written(), seconds_since(began));
        if (failed) {
            return Served::close;
        }
        if (!response.keep_alive() || !body.finished()) {
            return Served::close;
        }
        // A request that came right behind this one is served here; the I/O thread waits for
        // anything less.
        std::size_t head_size = 0;
        std::string problem;
        if (parse_request_head(buffer_, request_, head_size, problem) != HeadStatus::complete) {
            return Served::keep;
        }
        buffer_.erase(0, head_size);
    }
}

} // namespace qorvex::server
