#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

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

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// One server connection. Every statement is prepared once per connection under a name of its
// own and run with its values sent apart from its text.
class PgConnection {
public:
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool ok() const;
    // libpq's last message; it never holds the password.
    std::string error() const;
    PgRows run(const std::string& sql, const std::vector<PgValue>& values = {});
    // Statements without values (BEGIN, COMMIT, the schema), which may be several at once.
    bool exec(const std::string& sql);
    PgRows command(const std::string& sql);
    // A connection the server dropped is reopened before its next use; its statements go.
    void revive();
    // Runs "SELECT 1", waiting at most bound for the answer. After a false the connection may
    // still owe an answer and must not be used again.
    bool ping(std::chrono::milliseconds bound);

private:
    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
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

    Lease take();
    // Null when no connection came free within limit (all of them lent out).
    std::unique_ptr<Lease> take_within(std::chrono::milliseconds limit);
    // The first connection opened; false with the reason when it could not be.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    // With lock held and a connection idle or still to open: that connection, lock released.
    std::unique_ptr<PgConnection> next(std::unique_lock<std::mutex>& lock);
    bool can_lend() const { return !idle_.empty() || unopened_ > 0; }

    std::string conninfo_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::size_t unopened_ = 0;
    bool ok_ = false;
    std::string error_;
};

// Runs body inside BEGIN ... COMMIT at the given isolation; rolls back when body returns false or
// COMMIT fails. A serialization failure is retried a few times: it means only that another
// instance won the race, and the work done here was undone.
bool pg_transaction(PgConnection& conn, const char* isolation,
                    const std::function<bool(PgConnection&)>& body);

// The database's clock in milliseconds since 1970, one value for the whole statement. Times that
// several instances compare are read from it, so the instances' own clocks never have to agree.
#define QORVEX_PG_NOW_MS "(extract(epoch FROM statement_timestamp()) * 1000)::bigint"

// The connection string as a message may show it: host, port, database and user, never a
// password (which libpq may also find in a password file or the environment).
std::string describe_conninfo(const std::string& conninfo);

// True when the connection string itself holds a password.
bool conninfo_has_password(const std::string& conninfo);

} // namespace qorvex::server
