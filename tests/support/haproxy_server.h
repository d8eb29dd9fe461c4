#pragma once

// Debian's HAProxy on loopback in TCP mode in front of several services on 127.0.0.1: its own
// configuration in a temporary folder, run in the foreground as a child of the test (no system
// service), a stats socket through which the test reads each backend's state. TLS is not ended
// here; it passes through to the services, as in a deployment.

#include <chrono>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace qorvex::test {

struct BalancerSettings {
    // Health check: "GET /health" over TLS, trusting ca_file, when set; otherwise a plain TCP
    // connect, which only shows that the port is open.
    bool http_health = false;
    std::string ca_file;
    // PROXY protocol v2 in front of every connection and check, so the services see the
    // clients' addresses.
    bool send_proxy = false;
};

class Haproxy {
public:
    // backends: the services' ports, named q1, q2... in that order.
    explicit Haproxy(std::vector<int> backends, BalancerSettings settings = {});
    ~Haproxy();
    Haproxy(const Haproxy&) = delete;
    Haproxy& operator=(const Haproxy&) = delete;

    // Starts it and waits until it listens; false (with the reason in error()) when it cannot.
    bool start();
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    // The configuration file it runs with.
    std::string config() const;

    // Whether HAProxy counts backend index (0 for q1) as up; false when it cannot be asked.
    bool backend_up(std::size_t index) const;
    // Waits until backend index is up (or down); false at the limit.
    bool wait_backend(std::size_t index, bool up, std::chrono::milliseconds limit) const;

private:
    std::string ask(const std::string& command) const;

    TempDir dir_;
    std::vector<int> backends_;
    BalancerSettings settings_;
    platform::ChildProcess child_;
    int port_ = 0;
    std::string error_;
};

// The configuration text for those backends, listening on port; stats_socket empty for none.
std::string haproxy_config(const std::vector<int>& backends, const BalancerSettings& settings,
                           int port, const std::string& stats_socket);

} // namespace qorvex::test
