#pragma once

#include <memory>
#include <string>

#include "server/server_options.h"

namespace qorvex::server {

// quorvaneld serving: opens the store, sweeps leftovers of a crash, listens, and runs until
// SIGTERM or SIGINT. One I/O thread holds every connection between requests and while their
// heads arrive; a fixed pool of workers serves the requests and runs the hourly purge.
class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    // Returns the process exit code.
    int run();

private:
    struct Impl;
    // Null when the metadata store could not be opened; run() then reports why.
    std::unique_ptr<Impl> impl_;
    std::string store_error_;
    bool quiet_ = false;
    bool password_visible_ = false;
};

} // namespace qorvex::server
