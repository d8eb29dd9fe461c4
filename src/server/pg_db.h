#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/store_unavailable.h"

namespace qorvex::server {

// Free text that may hold any bytes (descriptions, templates read from files): kept in bytea
// columns, because a text column of a UTF-8 database refuses what is not UTF-8.
struct PgBytes {
    std::string bytes;
};

using PgValue = std::variant<std::int64_t, std::string, PgBytes>;

// The rows of one statement, read in binary form: integers are whole bigint columns and text
// comes back as its bytes, with nothing to unescape.
class PgRows {
public:
    explicit PgRows(PGresult* result = nullptr) : result_(result, &PQclear) {}
    // The statement ran (rows or a command).
    bool ok() const;
    int size() const { return result_ ? PQntuples(result_.get()) : 0; }
    std::int64_t integer(int row, int column) const;
    std::string text(int row, int column) const;
    // Rows a command changed.
    std::int64_t changed() const;
    // The command's tag ("COMMIT", "ROLLBACK", "INSERT 0 1").
    std::string tag() const;
    // The SQLSTATE of a failure ("" when it ran).
    std::string state() const;
    // The server's message for a failure, on one line ("" when it ran or gave none).
    std::string message() const;

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// When the database last failed a statement or a connection for a reason of its own, and why;
// shared by the connections of one pool, read by the health check.
class PgFailures {
public:
    void note(const std::string& reason);
    // The reason of a failure within the last period, or "".
    std::string within(std::chrono::milliseconds period) const;

private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point at_{};
    std::string reason_;
};

// One server connection. Statements are sent unnamed, with their values apart from their text:
// nothing a statement needs stays on the server's session, so a pooler that hands each
// transaction another server connection (PgBouncer's transaction mode) serves them as well.
// A failure that is the database's own (see StoreUnavailable) is thrown, never returned.
class PgConnection {
public:
    explicit PgConnection(const std::string& conninfo, PgFailures* failures = nullptr);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool ok() const;
    // libpq's last message; it never holds the password.
    std::string error() const;
    PgRows run(const std::string& sql, const std::vector<PgValue>& values = {});
    // Statements without values (BEGIN, the schema), which may be several at once.
    bool exec(const std::string& sql);
    PgRows command(const std::string& sql);
    // As command, but a failure of any kind is returned: for COMMIT, whose failure must be
    // told apart from a lost answer.
    PgRows command_unchecked(const std::string& sql);
    // The server dropped the connection (or it never opened).
    bool broken() const;
    // Notes reason as the database's failure and throws it as StoreUnavailable.
    [[noreturn]] void fail(const std::string& reason);
    // A connection the server dropped is reopened before its next use; its statements go.
    void revive();
    // Runs "SELECT 1", waiting at most bound for the answer. After a false the connection may
    // still owe an answer and must not be used again.
    bool ping(std::chrono::milliseconds bound) { return probe(bound, "SELECT 1").has_value(); }
    // Runs sql (no values), waiting at most bound for the answer: the first column of its first
    // row as text ("" for no row), nullopt for a failure or no answer in time, after which the
    // connection must not be used again.
    std::optional<std::string> probe(std::chrono::milliseconds bound, const char* sql);
    // The payloads of the notifications (LISTEN) that arrived, waiting at most bound for the
    // first; nullopt when the connection failed.
    std::optional<std::vector<std::string>> notifications(std::chrono::milliseconds bound);

private:
    // rows as they came, unless they are a failure of the database's own.
    PgRows checked(PgRows rows);

    PGconn* conn_ = nullptr;
    PgFailures* failures_ = nullptr;
};

// Connections lent to one caller at a time. A request holds one only while it talks to the
// database, so a few serve many worker threads.
class PgPool {
public:
    PgPool(std::string conninfo, std::size_t size);

    class Lease {
    public:
        Lease(PgPool& pool, std::unique_ptr<PgConnection> conn);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PgConnection* operator->() { return conn_.get(); }
        PgConnection& operator*() { return *conn_; }
        // The connection is closed instead of going back; the pool opens another when needed.
        void discard() { conn_.reset(); }

    private:
        PgPool& pool_;
        std::unique_ptr<PgConnection> conn_;
    };

    // A connection, waiting for one to come back while all are lent. When no new one can be
    // opened (the server down, or its connection limit reached) but others are lent out, this
    // waits for one of those; StoreUnavailable when none is to be had.
    Lease take();
    // Null when no connection came free within limit (all of them lent out).
    std::unique_ptr<Lease> take_within(std::chrono::milliseconds limit);
    PgFailures& failures() { return failures_; }
    // The first connection opened; false with the reason when it could not be.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    // With lock held and a connection idle or still to open: that connection, lock released.
    std::unique_ptr<PgConnection> next(std::unique_lock<std::mutex>& lock);
    bool may_open(std::chrono::steady_clock::time_point now) const {
        return unopened_ > 0 && now >= no_open_before_;
    }
    bool can_lend() const { return !idle_.empty() || may_open(std::chrono::steady_clock::now()); }

    std::string conninfo_;
    PgFailures failures_;
    std::size_t size_ = 0;
    // After a connection could not be opened, the next try waits a little: a server at its
    // connection limit is not asked again by every request.
    std::chrono::steady_clock::time_point no_open_before_{};
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::size_t unopened_ = 0;
    bool ok_ = false;
    std::string error_;
};

// How a transaction ended. unknown: COMMIT was sent and its answer lost (the connection cut, the
// server ended the backend while the commit waited for a standby): the work may have committed.
enum class PgOutcome { committed, rolled_back, unknown };

// Runs body inside BEGIN ... COMMIT at the given isolation; rolls back when body returns false or
// COMMIT fails. A serialization failure is retried a few times: it means only that another
// instance won the race, and the work done here was undone. A StoreUnavailable thrown before
// COMMIT rolls back and goes on to the caller.
PgOutcome pg_transaction_outcome(PgConnection& conn, const char* isolation,
                                 const std::function<bool(PgConnection&)>& body);
// For work whose lost COMMIT answer needs no finding out: unknown counts as not committed.
inline bool pg_transaction(PgConnection& conn, const char* isolation,
                           const std::function<bool(PgConnection&)>& body) {
    return pg_transaction_outcome(conn, isolation, body) == PgOutcome::committed;
}

// The name each connection gives the server (pg_stat_activity's application_name) unless its
// string names one; set once at start, before the first connection.
void set_pg_application_name(const std::string& name);

// The database's clock in milliseconds since 1970, one value for the whole statement. Times that
// several instances compare are read from it, so the instances' own clocks never have to agree.
#define QORVEX_PG_NOW_MS "(extract(epoch FROM statement_timestamp()) * 1000)::bigint"

// A WITH item that, once the statement reads it, lets the statement's own transaction commit
// without waiting for the WAL to reach the disk (or a standby). For rows a database crash may
// take back without harm, because losing them only ever refuses: a session's start or last
// use (its client logs on again), a logon attempt in progress or a success (the next logon
// waits as after a failure). A failed attempt and a logout are never written this way.
#define QORVEX_PG_UNFLUSHED "unflushed AS (SELECT set_config('synchronous_commit', 'off', true))"

// The connection string as a message may show it: host, port, database and user, never a
// password (which libpq may also find in a password file or the environment).
std::string describe_conninfo(const std::string& conninfo);

// True when the connection string itself holds a password.
bool conninfo_has_password(const std::string& conninfo);

} // namespace qorvex::server
