/*
 * Works on remote paths as plain text, without asking a server or keeping state. Neither "." nor
 * ".." is resolved, so two spellings of one folder count as different, apart from a final "/".
 */
#include "transports/ftp/remote_paths.h"

namespace qorvex::transports {

std::string resolve_remote_path(std::string_view current, std::string_view path) {
    if (!path.empty() && path.front() == '/') {
        return std::string(path);
    }
    std::string full(current);
    // "/in" and "a" give "/in/a", "/" and "a" give "/a"; an empty current folder leaves the path
    // relative.
    if (!full.empty() && full.back() != '/') {
        full += '/';
    }
    return full + std::string(path);
}

std::string parse_pwd_reply(std::string_view reply) {
    const std::size_t open = reply.find('"');
    if (open == std::string_view::npos) {
        return {};
    }
    std::string folder;
    for (std::size_t i = open + 1; i < reply.size(); ++i) {
        if (reply[i] == '"') {
            // A doubled quote adds one quote and skips its twin: "/a""b" in the reply becomes
            // /a"b.
            if (i + 1 < reply.size() && reply[i + 1] == '"') {
                folder += '"';
                ++i;
                continue;
            }
            return folder;
        }
        folder += reply[i];
    }
    // The closing quote never came, so the partly read name is dropped.
    return {};
}

std::vector<std::string> parent_paths(std::string_view path) {
    std::vector<std::string> parents;
    // The search starts at 1 so that a leading "/" yields no empty parent: "/a/b" gives just "/a".
    for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        parents.emplace_back(path.substr(0, slash));
    }
    return parents;
}

bool change_dir_confirmed(std::string_view current, std::string_view requested) {
    if (current == requested) {
        return true;
    }
    if (current.size() == requested.size() + 1 && current.back() == '/' &&
        current.substr(0, requested.size()) == requested) {
        return true;
    }
    return !requested.empty() && requested.back() == '/' &&
           current == requested.substr(0, requested.size() - 1);
}

} // namespace qorvex::transports
