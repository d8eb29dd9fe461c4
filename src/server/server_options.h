#pragma once

#include <string>
#include <vector>

namespace qorvex::server {

struct ServerOptions {
    std::string data_dir;
    std::string address = "127.0.0.1";
    int port = 7443;
    std::string cert_file;
    std::string key_file;
    // Plain HTTP; accepted only on a loopback address.
    bool plain = false;
    int purge_days = 0;
    int content_days = 30;
    int max_connections = 64;
    int idle_seconds = 60;
    int session_idle_seconds = 1800;
    // Where the bound port is written once listening (tests start the server on port 0).
    std::string port_file;
    bool quiet = false;
};

// Parses "quorvaneld [--data DIR] [--listen ADDR:PORT] ...". False with error set on a bad
// argument or a forbidden combination.
bool parse_server_options(const std::vector<std::string>& args, ServerOptions& out,
                          std::string& error);

std::string server_usage();

} // namespace qorvex::server
