#pragma once

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "server/api.h"
#include "server/http_request.h"
#include "server/log_limiter.h"
#include "server/service_metrics.h"
#include "server/transport.h"

namespace qorvex::server {

class Api;
class WorkerPool;
class Connection;
class Readiness;
class ListingWaits;

// What every connection shares with the server.
struct ConnectionHost {
    ConnectionHost(asio::io_context& io_context, WorkerPool& worker_pool, Api& handler,
                   std::chrono::seconds idle_limit, std::chrono::seconds head_limit)
        : io(io_context), workers(worker_pool), api(handler), idle(idle_limit), head(head_limit) {}

    asio::io_context& io;
    WorkerPool& workers;
    Api& api;
    std::chrono::seconds idle;
    std::chrono::seconds head;
    std::atomic<bool> stopping{false};
    // SIGTERM came: requests in progress finish, nothing new is taken.
    std::atomic<bool> draining{false};
    // Answers "GET /health"; null: that path is the API's like any other.
    Readiness* readiness = nullptr;
    // Where listings that wait for a file are held; null: none waits.
    ListingWaits* listings = nullptr;
    // Counted from construction to destruction.
    std::atomic<std::size_t> live{0};
    std::atomic<std::size_t> refusing{0};
    LogLimiter slow_log;
    LogLimiter handshake_log;
    // Connections a worker is serving, woken when the server stops.
    std::mutex busy_mutex;
    std::set<Connection*> busy;
    // Connections waiting for their next request: told when the drain begins.
    std::set<Connection*> waiting;

    void wake_busy();
    // On the I/O thread.
    void close_idle();
};

// One accepted connection. Between requests and while a request head arrives it costs no
// thread: the I/O thread waits for its socket. A complete head (with a small body) goes to a
// worker, which serves it and any request already behind it, then hands the connection back.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // A refusing connection is over the limit: it only gets its first head answered with 104.
    // A proxied one comes from a trusted balancer and must begin with a PROXY header, whose
    // client address then stands for the peer.
    Connection(ConnectionHost& host, std::unique_ptr<Transport> transport, std::string peer,
               bool refusing, bool proxied = false);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // On the I/O thread.
    void start();
    void wake();
    // The drain began: a request already on its way is still read (and refused), else the
    // connection closes.
    void stop_waiting();

private:
    enum class Next { read_more, serve, over };
    // What becomes of the connection once a worker served what it had.
    enum class Served { close, keep, hold };

    void proxy_step();
    void handshake_step();
    void await_request();
    void read_step();
    Next take_head();
    void wait_for(Io want, void (Connection::*then)());
    void arm(std::chrono::seconds limit);
    void disarm();
    // Answered on the I/O thread (a bad head, a refusal) and counted under operation.
    void answer_now(int code, Operation operation);
    // The load balancer's check: answered here on the I/O thread from the last probe.
    bool is_health_check() const;
    void answer_health();
    void dispatch();
    void finish();
    void serve();
    Served serve_requests();
    // On the I/O thread: the listing in request_ waits for a file, its wait's end or its client
    // leaving, whichever comes first, and is then served again.
    void hold_listing();
    void release_listing(std::uint64_t generation, bool final);
    // Adds this connection to one of the host's lists (busy, waiting) or takes it out.
    void enlist(std::set<Connection*>& list, bool in);

    ConnectionHost& host_;
    std::unique_ptr<Transport> transport_;
    asio::steady_timer deadline_;
    std::string peer_;
    bool refusing_;
    bool proxied_;
    // The part of a PROXY header read so far.
    std::string proxy_header_;
    std::string buffer_;
    HttpRequest request_;
    // Of request_ once its head is complete; 0 while it is still arriving.
    std::size_t head_size_ = 0;
    // How far buffer_ was searched for the head's end, and its size at the last parse.
    std::size_t scanned_ = 0;
    std::size_t parsed_at_ = 0;
    bool head_started_ = false;
    bool expired_ = false;
    std::uint64_t generation_ = 0;
    // The listing being held, kept from one run of its request to the next.
    ListingWait listing_;
    bool held_ = false;
    std::uint64_t hold_generation_ = 0;
    std::atomic<std::int64_t> activity_{0};
};

} // namespace qorvex::server
