#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qorvex::server {

struct Session {
    std::int64_t context_id = 0;
    std::int64_t user_id = 0;
    std::string context;
    std::string login;
    // The user's stored password form at logon: a session whose user has another one now (a
    // new password) or none (a removed user) is over.
    std::string credential;
    // The user's stored form now, where the store reads it with the session (one statement a
    // request instead of two); nullopt when it did not, or the user is gone.
    std::optional<std::string> stored_credential = std::nullopt;
    bool stored_credential_read = false;
};

// Logged-on sessions, known by the SHA-256 of their token so a copy of the store reveals no
// usable token. A session ends after idle_limit without use or absolute_limit after logon.
// Instances that share a database share their sessions: a token one of them issued works on
// every other, and a logout on one ends it on all.
class SessionStore {
public:
    SessionStore(std::chrono::seconds idle_limit, std::chrono::seconds absolute_limit)
        : idle_limit_(idle_limit), absolute_limit_(absolute_limit) {}
    virtual ~SessionStore() = default;
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // A fresh random token (64 hex digits) for the session; empty when it could not be kept.
    virtual std::string open(const Session& session) = 0;
    // The session of a token, refreshing its idle time; nullopt when unknown or expired.
    virtual std::optional<Session> find(const std::string& token) = 0;
    virtual void close(const std::string& token) = 0;

    std::chrono::seconds idle_limit() const { return idle_limit_; }
    std::chrono::seconds absolute_limit() const { return absolute_limit_; }

private:
    std::chrono::seconds idle_limit_;
    std::chrono::seconds absolute_limit_;
};

// 32 random bytes as 64 hex digits.
std::string new_session_token();

} // namespace qorvex::server
