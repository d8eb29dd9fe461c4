#include "server/pg_db.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

#include "platform/socket_wait.h"

namespace qorvex::server {

namespace {

// Binary int8/int4 columns arrive in network byte order.
std::int64_t from_network(const char* p, int length) {
    if (length == 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, p, 4);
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

// libpq waits for a server that does not answer as long as TCP does (minutes) unless the
// connection names a limit; this one applies when neither the string nor PGCONNECT_TIMEOUT does.
constexpr const char* default_connect_timeout = "5";

PGconn* connect_with_timeout(const std::string& conninfo) {
    // Later keywords win, so the expanded string's own connect_timeout overrides this default;
    // an empty value lets libpq read PGCONNECT_TIMEOUT.
    const char* timeout =
        std::getenv("PGCONNECT_TIMEOUT") != nullptr ? "" : default_connect_timeout;
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {timeout, conninfo.c_str(), nullptr};
    return PQconnectdbParams(keywords, values, 1);
}

} // namespace

bool PgRows::ok() const {
    if (!result_) {
        return false;
    }
    auto status = PQresultStatus(result_.get());
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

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
        return "08006";
    }
    const char* s = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
    return s == nullptr ? "" : s;
}

PgConnection::PgConnection(const std::string& conninfo) {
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

std::string PgConnection::error() const {
    if (conn_ == nullptr) {
        return "the connection string cannot be read";
    }
    std::string text = PQerrorMessage(conn_);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void PgConnection::revive() {
    if (conn_ == nullptr) {
        return;
    }
    if (PQstatus(conn_) == CONNECTION_BAD) {
        PQreset(conn_);
        prepared_.clear();
    }
}

bool PgConnection::ping(std::chrono::milliseconds bound) {
    if (!ok() || PQsendQuery(conn_, "SELECT 1") == 0) {
        return false;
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
            return false;
        }
    }
    bool answered = false;
    for (;;) {
        if (PQconsumeInput(conn_) == 0) {
            return false;
        }
        while (PQisBusy(conn_) == 0) {
            PGresult* result = PQgetResult(conn_);
            if (result == nullptr) {
                return answered;
            }
            answered = answered || PQresultStatus(result) == PGRES_TUPLES_OK;
            PQclear(result);
        }
        if (!wait(false)) {
            return false;
        }
    }
}

PgRows PgConnection::run(const std::string& sql, const std::vector<PgValue>& values) {
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        std::string name = "q" + std::to_string(prepared_.size() + 1);
        PgRows prepared(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
        if (!prepared.ok()) {
            return prepared;
        }
        found = prepared_.emplace(sql, std::move(name)).first;
    }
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
    return PgRows(PQexecPrepared(conn_, found->second.c_str(), static_cast<int>(pointers.size()),
                                 pointers.data(), nullptr, nullptr, 1));
}

bool PgConnection::exec(const std::string& sql) {
    return command(sql).ok();
}

PgRows PgConnection::command(const std::string& sql) {
    return PgRows(PQexec(conn_, sql.c_str()));
}

PgPool::PgPool(std::string conninfo, std::size_t size)
    : conninfo_(std::move(conninfo)), unopened_(size) {
    auto first = std::make_unique<PgConnection>(conninfo_);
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
    if (idle_.empty()) {
        --unopened_;
        lock.unlock();
        // Opened outside the lock: a slow server must not hold up connections already open.
        return std::make_unique<PgConnection>(conninfo_);
    }
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    lock.unlock();
    conn->revive();
    return conn;
}

PgPool::Lease PgPool::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return can_lend(); });
    return Lease(*this, next(lock));
}

std::unique_ptr<PgPool::Lease> PgPool::take_within(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, limit, [this] { return can_lend(); })) {
        return nullptr;
    }
    return std::make_unique<Lease>(*this, next(lock));
}

bool pg_transaction(PgConnection& conn, const char* isolation,
                    const std::function<bool(PgConnection&)>& body) {
    for (int attempt = 0; attempt < serialization_attempts; ++attempt) {
        if (!conn.exec(std::string("BEGIN ISOLATION LEVEL ") + isolation)) {
            return false;
        }
        if (!body(conn)) {
            conn.exec("ROLLBACK");
            return false;
        }
        // COMMIT of a transaction that failed part-way answers "ROLLBACK", not an error.
        PgRows commit(conn.command("COMMIT"));
        if (commit.ok() && commit.tag() == "COMMIT") {
            return true;
        }
        conn.exec("ROLLBACK");
        if (commit.state() != "40001") {
            return false;
        }
    }
    return false;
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
