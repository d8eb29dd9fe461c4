#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/server_options.h"

namespace qorvex::server {

// The metrics address: plain HTTP on an acceptor of its own, never the API's. It answers
// "GET /metrics" with the figures, 404 to any other request and 400 to what is not a request;
// every answer closes its connection. A head must arrive whole within head_limit, and at most
// a few scrapes are served at once: a hostile peer costs a few KiB and cannot hold it.
class MetricsListener {
public:
    MetricsListener(asio::io_context& io, std::function<std::string()> render,
                    std::chrono::seconds head_limit);
    ~MetricsListener();
    // False with error set when the address cannot be bound.
    bool listen(const ListenAddress& address, std::string& error);
    unsigned short port() const;
    void start();
    void close();

private:
    struct Scrape;
    void accept();

    asio::io_context& io_;
    asio::ip::tcp::acceptor acceptor_;
    std::function<std::string()> render_;
    std::chrono::seconds head_limit_;
    std::shared_ptr<std::size_t> open_ = std::make_shared<std::size_t>(0);
};

} // namespace qorvex::server
