#include "server/pg_db.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

#include "platform/socket_wait.h"
#include "server/service_metrics.h"

namespace qorvex::server {

namespace {

// Binary int8/int4 columns arrive in network byte order.
std::int64_t from_network(const char* p, int length) {
    if (length == 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, p, 4);
        // The cast to int32 keeps the sign: FF FF FF FF becomes -1 and not 4294967295.
        return static_cast<std::int32_t>(ntohl(v));
    }
    if (length != 8) {
        return 0;
    }
    std::uint32_t high = 0, low = 0;
    std::memcpy(&high, p, 4);
    std::memcpy(&low, p + 4, 4);
    return static_cast<std::int64_t>((std::uint64_t{ntohl(high)} << 32) | ntohl(low));
}

// Parameters go to libpq as NUL-ended text, where raw bytes would stop at the first zero; the
// bytes 00 ff are sent as \x00ff, PostgreSQL's hex form.
std::string hex_bytea(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

constexpr int serialization_attempts = 5;

// A request that finds every connection lent and no new one to be had waits this long for one
// to come back before it is answered "try again".
constexpr std::chrono::seconds wait_for_lent(5);
constexpr std::chrono::milliseconds open_pause(500);

// libpq waits for a server that does not answer as long as TCP does (minutes) unless the
// connection names a limit; this one applies when neither the string nor PGCONNECT_TIMEOUT does.
constexpr const char* default_connect_timeout = "5";

std::string& application_name() {
    static std::string name = "quorvaneld";
    return name;
}

PGconn* connect_with_timeout(const std::string& conninfo) {
    // Later keywords win, so the expanded string's own connect_timeout and application_name
    // override these defaults; an empty value lets libpq read PGCONNECT_TIMEOUT or PGAPPNAME.
    const char* timeout =
        std::getenv("PGCONNECT_TIMEOUT") != nullptr ? "" : default_connect_timeout;
    const char* name = std::getenv("PGAPPNAME") != nullptr ? "" : application_name().c_str();
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {timeout, name, conninfo.c_str(), nullptr};
    return PQconnectdbParams(keywords, values, 1);
}

std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// SQLSTATEs that are the database's trouble and not the statement's: class 08 (connection), 53
// (disk full, out of memory, too many connections), 57 (shut down, starting up, canceled), 58
// (I/O), XX (internal), and 25006, a write refused as read-only: a standby taken for the primary
// after a failover. A refused right (42501) is the administrator's doing and stays an answer.
bool database_trouble(const std::string& state) {
    if (state.size() != 5) {
        return false;
    }
    const std::string_view cls(state.data(), 2);
    return cls == "08" || cls == "53" || cls == "57" || cls == "58" || cls == "XX" ||
           state == "25006";
}

// A COMMIT that failed with one of these may still have committed: the server ended the session
// (an operator, a failover, a shutdown) after the commit was written and before it answered.
bool lost_answer(const std::string& state) {
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

} // namespace

bool PgRows::ok() const {
    if (!result_) {
        return false;
    }
    auto status = PQresultStatus(result_.get());
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// Reads NULL as 0. The row must come from run, which asks for binary results; command returns
// text, whose digits would be taken for raw bytes.
std::int64_t PgRows::integer(int row, int column) const {
    if (PQgetisnull(result_.get(), row, column) != 0) {
        return 0;
    }
    return from_network(PQgetvalue(result_.get(), row, column),
                        PQgetlength(result_.get(), row, column));
}

std::string PgRows::text(int row, int column) const {
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::int64_t PgRows::changed() const {
    const char* n = result_ ? PQcmdTuples(result_.get()) : "";
    return *n == '\0' ? 0 : std::strtoll(n, nullptr, 10);
}

std::string PgRows::tag() const {
    return result_ ? PQcmdStatus(result_.get()) : "";
}

std::string PgRows::state() const {
    if (!result_) {
        // No result at all is reported as 08006, the SQLSTATE of a failed connection, so callers
        // need no separate test for it.
        return "08006";
    }
    const char* s = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
    return s == nullptr ? "" : s;
}

std::string PgRows::message() const {
    if (!result_) {
        return {};
    }
    return one_line(PQresultErrorMessage(result_.get()));
}

PgConnection::PgConnection(const std::string& conninfo, PgFailures* failures)
    : failures_(failures) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    PQfreemem(message);
    if (options == nullptr) {
        // libpq's reason quotes the piece it could not read, which may be the password.
        return;
    }
    PQconninfoFree(options);
    conn_ = connect_with_timeout(conninfo);
    if (ok()) {
        // Notices (an IF NOT EXISTS that found its object) would go to standard error.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

bool PgConnection::ok() const {
    return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK;
}

bool PgConnection::broken() const {
    return !ok();
}

std::string PgConnection::error() const {
    if (conn_ == nullptr) {
        return "the connection string cannot be read";
    }
    return one_line(PQerrorMessage(conn_));
}

void PgConnection::revive() {
    if (conn_ == nullptr) {
        return;
    }
    // A connection the server ended while it lay idle (an operator, a restart) has its notice
    // and end waiting in the socket: reading them now marks it as dropped before a statement is
    // sent on it, so nothing is sent into a dead connection.
    // The second read finds the end behind the notice.
    for (int read = 0; read < 2 && PQstatus(conn_) == CONNECTION_OK; ++read) {
        PQconsumeInput(conn_);
    }
    if (PQstatus(conn_) == CONNECTION_BAD) {
        PQreset(conn_);
    }
}

std::optional<std::string> PgConnection::probe(std::chrono::milliseconds bound, const char* sql) {
    if (!ok() || PQsendQuery(conn_, sql) == 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto wait = [&](bool for_write) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 &&
               platform::wait_socket(PQsocket(conn_), for_write, static_cast<int>(left.count())) ==
                   platform::SocketWait::ready;
    };
    for (int flushed; (flushed = PQflush(conn_)) != 0;) {
        if (flushed < 0 || !wait(true)) {
            return std::nullopt;
        }
    }
    std::optional<std::string> answer;
    for (;;) {
        if (PQconsumeInput(conn_) == 0) {
            return std::nullopt;
        }
        while (PQisBusy(conn_) == 0) {
            PGresult* result = PQgetResult(conn_);
            if (result == nullptr) {
                return answer;
            }
            if (PQresultStatus(result) == PGRES_TUPLES_OK && !answer) {
                answer = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
            }
            PQclear(result);
        }
        if (!wait(false)) {
            return std::nullopt;
        }
    }
}

namespace {

void record_duration(std::chrono::steady_clock::time_point began) {
    service_metrics().database(seconds_since(began));
}

} // namespace

PgRows PgConnection::checked(PgRows rows) {
    if (rows.ok()) {
        return rows;
    }
    if (!broken() && !database_trouble(rows.state())) {
        return rows;
    }
    std::string reason = rows.message();
    fail(reason.empty() ? error() : reason);
}

void PgConnection::fail(const std::string& reason) {
    service_metrics().database_failed();
    if (failures_ != nullptr) {
        failures_->note(reason);
    }
    throw StoreUnavailable(reason);
}

PgRows PgConnection::run(const std::string& sql, const std::vector<PgValue>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const auto& v : values) {
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            texts.push_back(std::to_string(*i));
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            texts.push_back(*s);
        } else {
            texts.push_back(hex_bytea(std::get<PgBytes>(v).bytes));
        }
    }
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    for (const auto& t : texts) {
        pointers.push_back(t.c_str());
    }
    // Unnamed: parsed, bound and run in one exchange, so no prepared statement outlives it.
    const auto began = std::chrono::steady_clock::now();
    PgRows rows(PQexecParams(conn_, sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                             pointers.data(), nullptr, nullptr, 1));
    record_duration(began);
    return checked(std::move(rows));
}

std::optional<std::vector<std::string>>
PgConnection::notifications(std::chrono::milliseconds bound) {
    std::vector<std::string> payloads;
    const auto collect = [&] {
        while (PGnotify* n = PQnotifies(conn_)) {
            payloads.emplace_back(n->extra != nullptr ? n->extra : "");
            PQfreemem(n);
        }
    };
    if (broken()) {
        return std::nullopt;
    }
    collect();
    if (!payloads.empty()) {
        return payloads;
    }
    if (platform::wait_socket(PQsocket(conn_), false, static_cast<int>(bound.count())) ==
        platform::SocketWait::failed) {
        return std::nullopt;
    }
    if (PQconsumeInput(conn_) == 0 || broken()) {
        return std::nullopt;
    }
    collect();
    return payloads;
}

bool PgConnection::exec(const std::string& sql) {
    return command(sql).ok();
}

PgRows PgConnection::command(const std::string& sql) {
    return checked(command_unchecked(sql));
}

PgRows PgConnection::command_unchecked(const std::string& sql) {
    const auto began = std::chrono::steady_clock::now();
    PgRows rows(PQexec(conn_, sql.c_str()));
    record_duration(began);
    return rows;
}

void PgFailures::note(const std::string& reason) {
    std::lock_guard lock(mutex_);
    at_ = std::chrono::steady_clock::now();
    reason_ = reason;
}

std::string PgFailures::within(std::chrono::milliseconds period) const {
    std::lock_guard lock(mutex_);
    if (reason_.empty() || std::chrono::steady_clock::now() - at_ > period) {
        return {};
    }
    return reason_;
}

PgPool::PgPool(std::string conninfo, std::size_t size)
    : conninfo_(std::move(conninfo)), size_(size), unopened_(size) {
    auto first = std::make_unique<PgConnection>(conninfo_, &failures_);
    ok_ = first->ok();
    if (!ok_) {
        error_ = first->error();
        return;
    }
    idle_.push_back(std::move(first));
    --unopened_;
}

PgPool::Lease::Lease(PgPool& pool, std::unique_ptr<PgConnection> conn)
    : pool_(pool), conn_(std::move(conn)) {}

PgPool::Lease::~Lease() {
    std::lock_guard lock(pool_.mutex_);
    if (conn_) {
        pool_.idle_.push_back(std::move(conn_));
    } else {
        ++pool_.unopened_;
    }
    pool_.freed_.notify_one();
}

std::unique_ptr<PgConnection> PgPool::next(std::unique_lock<std::mutex>& lock) {
    const auto give_up = std::chrono::steady_clock::now() + wait_for_lent;
    for (;;) {
        std::unique_ptr<PgConnection> conn;
        if (!idle_.empty()) {
            conn = std::move(idle_.back());
            idle_.pop_back();
            lock.unlock();
            conn->revive();
        } else if (may_open(std::chrono::steady_clock::now())) {
            --unopened_;
            lock.unlock();
            // Opened outside the lock: a slow server must not hold up connections already open.
            conn = std::make_unique<PgConnection>(conninfo_, &failures_);
        }
        if (conn) {
            if (conn->ok()) {
                return conn;
            }
            const std::string reason = conn->error();
            conn.reset();
            failures_.note(reason);
            lock.lock();
            ++unopened_;
            no_open_before_ = std::chrono::steady_clock::now() + open_pause;
            if (!idle_.empty()) {
                // One came back meanwhile.
                continue;
            }
            if (size_ - unopened_ == 0) {
                // None lent out, so none will come back to wait for.
                throw StoreUnavailable(reason);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        freed_.wait_until(lock,
                          no_open_before_ > now ? std::min(give_up, no_open_before_) : give_up,
                          [this] { return !idle_.empty(); });
        if (idle_.empty() && std::chrono::steady_clock::now() >= give_up) {
            std::string reason = failures_.within(wait_for_lent + open_pause);
            throw StoreUnavailable(reason.empty() ? "no database connection came free" : reason);
        }
    }
}

PgPool::Lease PgPool::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return can_lend() || unopened_ > 0; });
    return Lease(*this, next(lock));
}

std::unique_ptr<PgPool::Lease> PgPool::take_within(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, limit, [this] { return can_lend(); })) {
        return nullptr;
    }
    return std::make_unique<Lease>(*this, next(lock));
}

PgOutcome pg_transaction_outcome(PgConnection& conn, const char* isolation,
                                 const std::function<bool(PgConnection&)>& body) {
    for (int attempt = 0; attempt < serialization_attempts; ++attempt) {
        if (!conn.exec(std::string("BEGIN ISOLATION LEVEL ") + isolation)) {
            return PgOutcome::rolled_back;
        }
        bool done = false;
        try {
            done = body(conn);
        } catch (const StoreUnavailable&) {
            if (!conn.broken()) {
                conn.command_unchecked("ROLLBACK");
            }
            throw;
        }
        if (!done) {
            conn.exec("ROLLBACK");
            return PgOutcome::rolled_back;
        }
        // COMMIT of a transaction that failed part-way answers "ROLLBACK", not an error.
        PgRows commit(conn.command_unchecked("COMMIT"));
        if (commit.ok() && commit.tag() == "COMMIT") {
            return PgOutcome::committed;
        }
        if (commit.ok()) {
            return PgOutcome::rolled_back;
        }
        if (conn.broken() || lost_answer(commit.state())) {
            return PgOutcome::unknown;
        }
        // The server answered: the transaction is over and undone.
        conn.command_unchecked("ROLLBACK");
        if (commit.state() == "40001") {
            continue;
        }
        if (database_trouble(commit.state())) {
            // A refusal of the database's own (full, read-only) is told as such.
            conn.fail(commit.message());
        }
        return PgOutcome::rolled_back;
    }
    return PgOutcome::rolled_back;
}

void set_pg_application_name(const std::string& name) {
    application_name() = name;
}

bool conninfo_has_password(const std::string& conninfo) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    PQfreemem(message);
    if (options == nullptr) {
        // Unreadable: it may still hold one, and the caller's warning is then the safe side.
        return true;
    }
    bool found = false;
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        found = found || (std::string_view(o->keyword) == "password" && o->val != nullptr &&
                          *o->val != '\0');
    }
    PQconninfoFree(options);
    return found;
}

std::string describe_conninfo(const std::string& conninfo) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (options == nullptr) {
        PQfreemem(message);
        // The text itself may hold the password, so none of it is shown.
        return "(unreadable connection string)";
    }
    std::string out;
    // Picks out the keys named here and leaves the rest, the password among them: "host=db
    // password=x port=5432" gives "host=db port=5432". Options not given have a null val and are
    // passed over.
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        const std::string key = o->keyword;
        if (o->val != nullptr && *o->val != '\0' &&
            (key == "host" || key == "hostaddr" || key == "port" || key == "dbname" ||
             key == "user" || key == "service")) {
            out += (out.empty() ? "" : " ") + key + "=" + o->val;
        }
    }
    PQconninfoFree(options);
    return out.empty() ? "(libpq defaults)" : out;
}

} // namespace qorvex::server
