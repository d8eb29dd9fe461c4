#pragma once

// orbel-web's configuration file: "key = value" lines, "#" comments, as quorvaneld.conf.

#include <string>
#include <vector>

#include "server/server_options.h"

namespace qorvex::web {

inline constexpr const char* kDefaultConfigFile = "/etc/qorvex/orbel-web.conf";
inline constexpr const char* kDefaultAccountsFile = "/etc/qorvex/orbel-web.users";
inline constexpr int kDefaultPort = 8470;
// Where an agent writes its metrics textfile by default, below its data folder.
inline constexpr const char* kMetricsFolder = "Metricas";

struct WebFolder {
    std::string data_folder; // ends with "/"
    std::string status_root; // empty: the agent's, data folder + "Qorvex.fms"
};

struct WebConfig {
    server::ListenAddress listen{"127.0.0.1", kDefaultPort};
    std::string cert_file;
    std::string key_file;
    bool allow_plain_remote = false;
    std::vector<WebFolder> folders; // empty after reading: the agent's default data folder
    std::string accounts_file = kDefaultAccountsFile;
    std::string agent_service;
    std::string monitor_service;
    std::vector<std::string> metrics_folders;
    int max_connections = 64;
    int max_streams = 16;
    int session_minutes = 480;
    // Written once listening, for whoever started the program on port 0 (tests, scripts).
    std::string port_file;

    bool tls() const { return !cert_file.empty(); }
};

// Reads the file over the defaults; false with error ("FILE:LINE: ...") on an unknown key, a bad
// value or a file that cannot be read. A missing file is an error only when `must_exist`.
bool read_web_config(const std::string& path, bool must_exist, WebConfig& config,
                     std::string& error);

// What makes the settings unusable together, or empty: a certificate without its key, or a
// listening address off this host without TLS and without allow-plain-remote.
std::string check_web_config(const WebConfig& config);

// 127.0.0.0/8, ::1 and "localhost".
bool is_loopback_address(const std::string& address);

} // namespace qorvex::web
