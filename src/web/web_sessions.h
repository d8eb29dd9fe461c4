#pragma once

// Logged-on browsers: a random session id in an HttpOnly cookie, and per session a random CSRF
// token every POST must echo in a header, which a page of another site cannot read.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "web/accounts.h"

namespace qorvex::web {

struct WebSession {
    std::string id;
    std::string csrf;
    std::string user;
    Role role = Role::viewer;
    std::chrono::steady_clock::time_point last_used;
};

class WebSessions {
public:
    // Beyond `limit` sessions the least recently used one ends: logons cannot fill memory.
    WebSessions(std::chrono::minutes idle_limit, std::size_t limit = 4096)
        : idle_limit_(idle_limit), limit_(limit) {}

    WebSession open(const std::string& user, Role role);
    // The session of that id, its use noted; nullopt when unknown or idle too long.
    std::optional<WebSession> find(const std::string& id);
    void close(const std::string& id);

private:
    std::mutex mutex_;
    std::chrono::minutes idle_limit_;
    std::size_t limit_;
    std::map<std::string, WebSession> sessions_;
};

// 32 random bytes as 64 hex digits.
std::string random_token();

// Equal in time that does not depend on where the texts differ.
bool same_token(const std::string& a, const std::string& b);

} // namespace qorvex::web
