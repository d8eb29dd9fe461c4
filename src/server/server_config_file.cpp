/*
 * Turns a file of "key = value" lines into "--key value" argument pairs, appended to the caller's
 * list in file order. Each line is trimmed, split at its first "=" and checked against kKeys; the
 * first bad line ends the reading with an error naming path and line number. Values are only
 * checked for being non-empty.
 */
#include "server/server_config_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace qorvex::server {

namespace {

// Only what an operator sets for the installed service: the loopback-only plain mode and the
// test helpers stay on the command line.
constexpr std::array<std::string_view, 18> kKeys = {
    "listen",
    "cert",
    "key",
    "data",
    "purge-days",
    "content-days",
    "max-connections",
    "idle-seconds",
    "head-seconds",
    "workers",
    "session-minutes",
    "drain-seconds",
    "proxy-from",
    "database",
    "metrics",
    "listing-wait-seconds",
    "max-waiting-listings",
    "notify-database",
};

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        // Blank text ends here: substr would throw on a start of npos.
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

std::vector<std::string> split_addresses(const std::string& value) {
    std::vector<std::string> out;
    std::string word;
    // The added space ends the last word, so "a:1, b:2" gives both addresses; runs of separators
    // give no empty words.
    for (char c : value + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) {
                out.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// On failure args keeps the pairs of the lines before the bad one.
bool read_server_config(const std::string& path, std::vector<std::string>& args,
                        std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trim(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // Later equals signs belong to the value: "database = host=db user=x" gives "host=db
        // user=x".
        const auto equals = text.find('=');
        if (equals == std::string::npos) {
            error = where + "\"key = value\" expected";
            return false;
        }
        const std::string key = trim(std::string_view(text).substr(0, equals));
        const std::string value = trim(std::string_view(text).substr(equals + 1));
        if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
            error = where + "unknown key " + key;
            return false;
        }
        if (value.empty()) {
            error = where + key + " has no value";
            return false;
        }
        if (key == "listen") {
            // "listen = a:1, b:2" becomes --listen a:1 --listen b:2.
            for (const std::string& address : split_addresses(value)) {
                args.insert(args.end(), {"--listen", address});
            }
        } else {
            args.insert(args.end(), {"--" + key, value});
        }
    }
    // getline stops alike at the end of the file and on a read error; only bad() tells a truncated
    // read from a complete one.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

} // namespace qorvex::server
