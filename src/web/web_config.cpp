/*
 * Turns the text of a configuration file into a WebConfig and checks that the result can be used.
 * read_web_config goes through the file line by line, cuts each entry at its "=" and hands the
 * pair to apply, which picks a small parser by key; the first problem ends the reading with its
 * line number. Defaults that depend on other settings, the data folder and then the metrics
 * folder, are filled in after the last line. check_web_config is a separate step for settings that
 * are each valid but clash together, so it belongs after a successful read.
 */
#include "web/web_config.h"

#include <fstream>

#include "shared/activity_settings.h"
#include "shared/paths.h"
#include "shared/service_names.h"
#include "shared/text.h"
#include "shared/text_numbers.h"

namespace qorvex::web {
namespace {

// Cuts at the last colon, because an IPv6 address has colons of its own: "[::1]:8470" gives
// address "::1" and port 8470. When it returns false, out may already hold the new port, so the
// caller must give up on the configuration.
bool parse_listen(const std::string& text, server::ListenAddress& out) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    const auto port = parse_int64(text.substr(colon + 1));
    // Port 0 is accepted: the system then picks a free port, which port-file exists to report. The
    // range is checked before the cast to int.
    if (!port || *port < 0 || *port > 65535) {
        return false;
    }
    out.port = static_cast<int>(*port);
    out.address = text.substr(0, colon);
    // The brackets belong to the notation, not to the address; is_loopback_address compares with
    // the bare "::1".
    if (out.address.size() > 2 && out.address.front() == '[' && out.address.back() == ']') {
        out.address = out.address.substr(1, out.address.size() - 2);
    }
    return !out.address.empty();
}

// Matches the exact lower-case words only, so "Yes" is refused. On false, out keeps its earlier
// value.
bool parse_yes_no(const std::string& text, bool& out) {
    if (text == "yes" || text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "no" || text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

// Both bounds are allowed values. The comparison is made on the 64-bit number, so a huge input is
// refused before it could be narrowed to int.
bool parse_count(const std::string& text, int low, int high, int& out) {
    const auto n = parse_int64(text);
    if (!n || *n < low || *n > high) {
        return false;
    }
    out = static_cast<int>(*n);
    return true;
}

// The "\r" is dropped at the end only: getline leaves it there when the file has CRLF line ends.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "DATA_FOLDER [STATUS_ROOT]"; both absolute.
bool parse_folder(const std::string& value, WebFolder& out) {
    // Without a blank this is npos, and substr(0, npos) takes the whole value as the data folder.
    const auto blank = value.find_first_of(" \t");
    std::string data = value.substr(0, blank);
    std::string root = blank == std::string::npos ? "" : trimmed(value.substr(blank));
    // A blank inside the root means a third word, which is refused. It follows that neither path
    // can contain spaces.
    if (data.empty() || data.front() != '/' || (!root.empty() && root.front() != '/') ||
        root.find_first_of(" \t") != std::string::npos) {
        return false;
    }
    out.data_folder = f_ComBarra(data);
    // An empty root is kept empty rather than normalized, since empty is what stands for the
    // agent's own status folder.
    out.status_root = root.empty() ? "" : f_SemBarra(root);
    return true;
}

// One "key = value"; the problem, or empty.
std::string apply(const std::string& key, const std::string& value, WebConfig& c) {
    if (key == "listen") {
        return parse_listen(value, c.listen) ? "" : "listen wants ADDR:PORT";
    }
    if (key == "cert") {
        c.cert_file = value;
    } else if (key == "key") {
        c.key_file = value;
    } else if (key == "allow-plain-remote") {
        return parse_yes_no(value, c.allow_plain_remote) ? ""
                                                         : "allow-plain-remote wants yes or no";
    } else if (key == "folder") {
        WebFolder folder;
        if (!parse_folder(value, folder)) {
            return "folder wants an absolute DATA_FOLDER and, optionally, an absolute STATUS_ROOT";
        }
        // The key may be repeated, and the order in the file matters: the position in this list is
        // the index requests give in their "agent" parameter.
        c.folders.push_back(folder);
    } else if (key == "accounts") {
        c.accounts_file = value;
    } else if (key == "agent-service") {
        c.agent_service = value;
    } else if (key == "monitor-service") {
        c.monitor_service = value;
    } else if (key == "metrics") {
        // Repeatable as well. Naming a single folder here is enough to switch off the default that
        // read_web_config would add.
        c.metrics_folders.push_back(value);
    } else if (key == "max-connections") {
        return parse_count(value, 1, 4096, c.max_connections) ? ""
                                                              : "max-connections wants 1 to 4096";
    } else if (key == "max-streams") {
        return parse_count(value, 1, 1024, c.max_streams) ? "" : "max-streams wants 1 to 1024";
    } else if (key == "session-minutes") {
        // The upper bound of 10080 minutes is seven days.
        return parse_count(value, 1, 10080, c.session_minutes) ? ""
                                                               : "session-minutes wants 1 to 10080";
    } else if (key == "port-file") {
        c.port_file = value;
    } else {
        return "unknown key \"" + key + "\"";
    }
    return {};
}

} // namespace

bool read_web_config(const std::string& path, bool must_exist, WebConfig& config,
                     std::string& error) {
    // Set before the file is read, so that a line in it can replace them, including with an empty
    // monitor-service.
    config.agent_service = kAgentServiceName;
    config.monitor_service = kMonitorServiceName;
    std::ifstream in(path);
    // A file that cannot be opened and need not exist falls through: the loop below does not run
    // and the defaults are still completed.
    if (!in) {
        if (must_exist) {
            error = path + ": cannot be read";
            return false;
        }
    }
    std::string line;
    int number = 0;
    while (in && std::getline(in, line)) {
        ++number;
        line = trimmed(line);
        // "#" starts a comment only as the first character of a line; after a value it is part of
        // that value.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first "=" separates, so a value may contain more of them.
        const auto equals = line.find('=');
        const std::string key =
            equals == std::string::npos ? line : trimmed(line.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? std::string() : trimmed(line.substr(equals + 1));
        // An empty monitor-service means there is none; every other key needs its value.
        if (value.empty() && key != "monitor-service") {
            error = path + ":" + std::to_string(number) + ": " + key + " wants a value";
            return false;
        }
        const std::string problem = apply(key, value, config);
        if (!problem.empty()) {
            error = path + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    // getline stops in the same way at the end of the file and on a read error; bad() tells them
    // apart, so a half-read file is not taken as complete.
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    // Must come before the metrics default, which needs to find exactly one folder here.
    if (config.folders.empty()) {
        config.folders.push_back({default_data_folder(true, ""), ""});
    }
    // One agent: its metrics file where the agent writes it by default. Several agents' files
    // would repeat the same metric families, which a scrape refuses, so those are named.
    if (config.metrics_folders.empty() && config.folders.size() == 1) {
        // Joined without a separator because data_folder ends with "/": "/x/" gives "/x/Metricas".
        config.metrics_folders.push_back(config.folders.front().data_folder + kMetricsFolder);
    }
    return true;
}

std::string check_web_config(const WebConfig& config) {
    // tls() looks at the certificate alone, so this test has to come first for the next one to
    // rely on it.
    if (config.cert_file.empty() != config.key_file.empty()) {
        return "cert and key go together: name both or neither";
    }
    if (!config.tls() && !config.allow_plain_remote &&
        !is_loopback_address(config.listen.address)) {
        return "listen " + config.listen.address +
               " is reachable from other machines: name cert and key for TLS, or set "
               "allow-plain-remote = yes behind a TLS proxy on this host";
    }
    return {};
}

// Compares text and resolves nothing: any other host name counts as reachable from outside, even
// if it points to this machine.
bool is_loopback_address(const std::string& address) {
    return address == "localhost" || address == "::1" || address.starts_with("127.");
}

} // namespace qorvex::web
