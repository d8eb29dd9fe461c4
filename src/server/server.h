#pragma once

#include <memory>
#include <string>

#include "server/server_options.h"

namespace qorvex::server {

// quorvaneld serving: opens the store, sweeps leftovers of a crash, listens, and runs until
// SIGTERM or SIGINT. Each connection has its own thread; a watchdog closes connections idle
// longer than the configured time, and an hourly task runs the automatic purge.
class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    // Returns the process exit code.
    int run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qorvex::server
