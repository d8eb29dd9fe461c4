#pragma once

#include <string>
#include <vector>

namespace qorvex::server {

struct ListenAddress {
    std::string address; // without brackets for IPv6
    int port = 0;
};

struct ServerOptions {
    std::string data_dir;
    // libpq connection string of a PostgreSQL metadata store that several instances share;
    // empty: the SQLite file in data_dir.
    std::string database;
    std::vector<ListenAddress> listen{{"127.0.0.1", 7443}};
    std::string cert_file;
    std::string key_file;
    // Plain HTTP; accepted only on a loopback address.
    bool plain = false;
    int purge_days = 0;
    int content_days = 30;
    // A waiting connection costs a few KiB and no thread.
    int max_connections = 10000;
    int idle_seconds = 60;
    // The whole request head (with a small body) must arrive within this, once it has begun.
    int head_seconds = 20;
    // Threads serving requests: disk, database and request bodies.
    int workers = 32;
    int session_idle_seconds = 1800;
    // After SIGTERM, how long transfers in progress may take before they are cut.
    int drain_seconds = 30;
    // The longest a listing that found nothing may wait for a file (0: none waits), and how
    // many may wait at once (past that, they are answered at once).
    int listing_wait_seconds = 25;
    int max_waiting_listings = 1000;
    // libpq string of the connection that hears other instances' commits; empty: that of
    // database. It must reach PostgreSQL itself, not a transaction-mode pooler.
    std::string notify_database;
    // Load balancers (addresses or ADDRESS/BITS) whose connections begin with a PROXY header
    // naming the client; empty: no connection may send one.
    std::vector<std::string> proxy_from;
    // The metrics address (plain HTTP, "GET /metrics" only); port 0: none.
    ListenAddress metrics{"127.0.0.1", 0};
    // Where the bound port is written once listening (tests start the server on port 0).
    std::string port_file;
    bool quiet = false;
    // --database on the command line carries a password, which every local user can read in
    // the process list: the service warns when it starts.
    bool database_password_visible = false;
};

// Where the service reads its settings when the command line names no other file and no store.
inline constexpr const char* kDefaultServerConfig = "/etc/quorvaneld/quorvaneld.conf";

// Parses "quorvaneld [--config FILE] [--data DIR] [--listen ADDR:PORT] ...": the settings of the
// configuration file first (`--config FILE`, or `default_config` when it exists and the command
// line gives neither it nor "--data"), then the command line over them; "--listen" on the
// command line replaces the file's addresses. False with error set on a bad argument, a bad
// line of the file or a forbidden combination.
bool parse_server_options(const std::vector<std::string>& args, ServerOptions& out,
                          std::string& error,
                          const std::string& default_config = kDefaultServerConfig);

std::string server_usage();

} // namespace qorvex::server
