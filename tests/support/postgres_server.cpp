/*
 * Runs one throwaway PostgreSQL cluster for the test binary, built on the first get() and removed
 * after the tests. The constructor finds the server programs, makes a folder under /tmp, runs
 * initdb in it, picks a port and starts the server; connection() then builds the strings that
 * reach it. Programs go through run_as_owner() and SQL through execute(), and both turn a failure
 * into an exception. A registered test environment calls remove(), which stops the server before
 * deleting its folder.
 */
#include "support/postgres_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/file_text.h"
#include "support/free_port.h"

namespace qorvex::test {

namespace fs = std::filesystem;

namespace {

// The newest installed server programs (Debian keeps each major version in its own folder).
std::string server_bin() {
    std::vector<std::string> found;
    std::error_code error;
    // With the error code a missing folder gives an empty loop, and so the clear message below
    // instead of a filesystem error.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(entry.path() / "bin" / "initdb")) {
            found.push_back((entry.path() / "bin").string());
        }
    }
    if (found.empty()) {
        throw std::runtime_error(
            "PostgreSQL server programs not found (Debian package postgresql)");
    }
    // Compared as numbers, since as text "9" would sort after "15". The version is the folder
    // above bin: /usr/lib/postgresql/15/bin gives 15.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(fs::path(a).parent_path().filename().c_str()) <
               std::atoi(fs::path(b).parent_path().filename().c_str());
    });
    return found.back();
}

// A value between single quotes for statements that take no parameters (CREATE ROLE).
std::string quoted(const std::string& value) {
    // A quote inside is doubled: a'b becomes 'a''b'.
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

// A value of a keyword connection string: between single quotes, "\\" and "'" escaped.
std::string keyword_quoted(const std::string& value) {
    // Here a backslash does the escaping: a'b becomes 'a\'b'. The outer quotes also keep spaces
    // and an empty value intact.
    std::string out = "'";
    for (char c : value) {
        if (c == '\\' || c == '\'') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

void execute(const std::string& connection, const std::string& sql) {
    PGconn* conn = PQconnectdb(connection.c_str());
    PGresult* result = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.c_str()) : nullptr;
    // Only statements that return no rows pass; a SELECT ends in PGRES_TUPLES_OK and would throw.
    const bool ran = result != nullptr && PQresultStatus(result) == PGRES_COMMAND_OK;
    // Copied now, because PQfinish frees the connection and its message with it.
    const std::string error = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ran) {
        throw std::runtime_error("fixture statement failed: " + sql + ": " + error);
    }
}

class RemoveServer : public ::testing::Environment {
public:
    void TearDown() override;
};

// Keeps the teardown from building a cluster just to remove it. It is set after construction, so
// it stays false when the constructor throws.
bool g_created = false;

} // namespace

PostgresServer& PostgresServer::get() {
    static PostgresServer server;
    g_created = true;
    return server;
}

PostgresServer::PostgresServer() : bin_(server_bin()), as_root_(::geteuid() == 0) {
    char pattern[] = "/tmp/qorvex-pg-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
    data_ = root_ + "/data";
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string password_file = root_ + "/senha";
    write_text(password_file, std::string(kPostgresAdminPassword) + "\n");
    // PostgreSQL refuses to run as root. The postgres user then needs to own the folder, to create
    // the data folder in it, and the password file, to read it.
    if (as_root_) {
        const passwd* owner = ::getpwnam("postgres");
        if (owner == nullptr) {
            throw std::runtime_error("no postgres user to run the server as");
        }
        if (::chown(root_.c_str(), owner->pw_uid, owner->pw_gid) != 0 ||
            ::chown(password_file.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
            throw std::runtime_error("cannot hand the cluster folder to postgres");
        }
    }
    // initdb reads the password file once, so it can be deleted right after. With scram-sha-256
    // every connection has to give a password.
    run_as_owner({bin_ + "/initdb", "-D", data_, "-U", kPostgresAdmin, "--pwfile", password_file,
                  "-A", "scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync"});
    fs::remove(password_file);
    // Picked just before the start, as nothing reserves it. It is kept, so a start() after stop()
    // uses the same port.
    port_ = free_port();
    start();
}

void PostgresServer::run_as_owner(const std::vector<std::string>& words) const {
    std::vector<std::string> command;
    if (as_root_) {
        command = {"runuser", "-u", "postgres", "--"};
    }
    command.insert(command.end(), words.begin(), words.end());
    // Longer than the 60 seconds pg_ctl itself waits, so pg_ctl can report its own failure first.
    const auto result = platform::run_capture(command, std::chrono::seconds(120), 65536, true);
    if (result.error != 0 || !result.finished || result.status.code != 0) {
        throw std::runtime_error("fixture command failed: " + words[0] + ": " + result.output);
    }
}

void PostgresServer::start() {
    // -w returns once the server accepts connections, so callers can connect at once. The empty
    // socket folder leaves TCP only, and fsync=off gives up crash durability for speed.
    run_as_owner({bin_ + "/pg_ctl", "-D", data_, "-l", root_ + "/server.log", "-w", "-t", "60",
                  "-o",
                  "-p " + std::to_string(port_) +
                      " -c listen_addresses=127.0.0.1 -c unix_socket_directories='' -c fsync=off",
                  "start"});
    running_ = true;
}

void PostgresServer::stop() {
    // The fast mode ends open sessions instead of waiting for clients to leave. On failure the
    // exception leaves running_ true.
    run_as_owner({bin_ + "/pg_ctl", "-D", data_, "-m", "fast", "-w", "-t", "60", "stop"});
    running_ = false;
}

void PostgresServer::remove() {
    if (running_) {
        try {
            stop();
        } catch (const std::exception&) {
            // Left for the folder removal below to take away its files at least.
        }
    }
    std::error_code error;
    fs::remove_all(root_, error);
}

std::string PostgresServer::connection(const std::string& database, const std::string& user,
                                       const std::string& password) const {
    // Only the password is quoted, so database and user must be plain names without spaces.
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database +
           " user=" + user + " password=" + keyword_quoted(password);
}

std::string PostgresServer::admin(const std::string& database) const {
    return connection(database, kPostgresAdmin, kPostgresAdminPassword);
}

void PostgresServer::execute(const std::string& database, const std::string& sql) const {
    qorvex::test::execute(admin(database), sql);
}

void PostgresServer::create_database(const std::string& database, const std::string& owner,
                                     const std::string& password) {
    // The role comes first because OWNER needs it to exist. The calls are separate because CREATE
    // DATABASE cannot run inside a transaction, which statements sent together would share.
    execute(admin(), "CREATE ROLE " + owner + " LOGIN PASSWORD " + quoted(password));
    execute(admin(), "CREATE DATABASE " + database + " OWNER " + owner);
}

namespace {

void RemoveServer::TearDown() {
    if (g_created) {
        PostgresServer::get().remove();
    }
}

// Initialised before main, so the environment is registered without any test asking for it; the
// test library owns and deletes the object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RemoveServer);

} // namespace

} // namespace qorvex::test
