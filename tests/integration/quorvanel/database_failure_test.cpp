#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api_client.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"
#include "raw_client.h"
#include "server/pg_db.h"
#include "server/postgres_schema.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"
#include "support/waiting_commit.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using quorvanel::TCustomQuorvanelApi;
using std::chrono::seconds;

// The store's role in the binary's PostgreSQL server (tests/support/postgres_store.cpp).
constexpr const char* store_role = "quorvanel";

std::string health(int port) {
    RawClient client(port);
    client.exchange("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string& answer = client.last_answer();
    return answer.substr(0, answer.find("\r\n")) + "|" + answer.substr(answer.find("\r\n\r\n") + 4);
}

bool unhealthy_for_the_database(int port) {
    const std::string said = health(port);
    return said.rfind("HTTP/1.1 503", 0) == 0 && said.find("database failure") != std::string::npos;
}

class DatabaseFailure : public ::testing::Test {
protected:
    void SetUp() override {
        if (!store_is_shared()) {
            GTEST_SKIP() << "the database's own failures need a database server";
        }
        server = own_server(dir.path());
        ASSERT_TRUE(server->start());
        ana.ArqConfigPadrao = client_config(dir.path(), "ana", server->port(), shared().cert);
        beta.ArqConfigPadrao = client_config(dir.path(), "beta", server->port(), shared().cert);
    }
    int send(const std::string& name, const std::string& content) {
        write_file(dir.file(name), content);
        return ana.f_AdicionaArquivo(dir.file(name), "", "", "BETA", 0, "", "", false, false, 0, 0);
    }

    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    TCustomQuorvanelApi ana;
    TCustomQuorvanelApi beta;
};

// Every COMMIT waits for a standby that is not there, and the waiting backend is ended as a
// failover or an operator would: the row is committed, but the service never hears so. It must
// find out, and never remove the content under a committed row.
TEST_F(DatabaseFailure, AnUploadWhoseCommitAnswerIsLostKeepsItsContent) {
    ASSERT_EQ(ana.f_AbreSessao("ACME", "ana", "senha-ana"), rc::ok);
    const std::string content = random_content(200000, 33);
    AbsentStandby standby;
    server::PgConnection& admin = standby.admin();
    ASSERT_TRUE(admin.ok()) << admin.error();

    // The setting reaches the backends at their next command: an upload that did not wait is
    // sent again under another name until one does.
    int code = -1;
    std::string name;
    std::int64_t ended = 0;
    for (int attempt = 0; attempt < 20 && ended == 0; ++attempt) {
        name = "retido" + std::to_string(attempt) + ".bin";
        auto upload = std::async(std::launch::async, [&] { return send(name, content); });
        eventually(
            [&] {
                return (ended = waiting_commit(admin)) != 0 ||
                       upload.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            },
            seconds(10));
        if (ended != 0) {
            admin.run("SELECT pg_terminate_backend($1::int)", {ended});
        }
        code = upload.get();
    }
    standby.release();
    ASSERT_NE(ended, 0) << "no commit ever waited for the standby";
    ASSERT_EQ(code, rc::ok) << "the row committed, so the upload did\n" << server->log();
    const std::int64_t isn = ana.IsnArquivo;

    EXPECT_EQ(send(name, content), rc::duplicate) << "a second send finds the first";
    ASSERT_EQ(beta.f_AbreSessao("ACME", "beta", "senha-beta"), rc::ok);
    fs::create_directories(dir.path() / "in");
    ASSERT_EQ(beta.f_ObtemArquivo(isn, (dir.path() / "in").string()), rc::ok) << server->log();
    EXPECT_EQ(read_file((dir.path() / "in" / name).string()), content);
}

// PostgreSQL stopped: a logon is not "wrong password", a session is not "no valid session";
// both are "try again", the log says the database failed and why, the balancer is told.
TEST_F(DatabaseFailure, ADatabaseThatIsDownIsRetryableLoggedAndUnhealthy) {
    Client client(server->port(), dir.path());
    ASSERT_EQ(client.logon("ana", "senha-ana"), rc::ok);
    PostgresServer& pg = PostgresServer::get();
    pg.stop();
    Client other(server->port(), dir.path());
    EXPECT_EQ(other.logon("ana", "senha-ana"), rc::too_many_connections);
    EXPECT_EQ(client.call("GET", "/v1/templates").first, rc::too_many_connections);
    EXPECT_TRUE(eventually([&] { return unhealthy_for_the_database(server->port()); }, seconds(10)))
        << health(server->port());
    pg.start();
    EXPECT_TRUE(
        eventually([&] { return health(server->port()) == "HTTP/1.1 200 OK|ok\n"; }, seconds(20)));
    EXPECT_EQ(client.call("GET", "/v1/templates").first, rc::ok) << "the session outlived it";
    const std::string log = server->log();
    EXPECT_NE(log.find("POST /v1/session from 127.0.0.1"), std::string::npos) << log;
    EXPECT_NE(log.find("code 104 database failure: "), std::string::npos) << log;
    EXPECT_EQ(log.find("logon refused"), std::string::npos) << log;
}

// A role allowed fewer connections than the instance's pool: requests wait for a connection
// another one holds instead of failing. Allowed none at all, they are told to try again, with
// PostgreSQL's reason in the log.
TEST_F(DatabaseFailure, AConnectionLimitIsWaitedForAndNoConnectionAtAllIsRetryable) {
    PostgresServer& pg = PostgresServer::get();
    server::PgConnection admin(pg.admin());
    ASSERT_TRUE(admin.ok()) << admin.error();
    const std::string role = store_role;
    // Ended, and gone: the signal only asks a backend to go.
    const auto end_its_backends = [&] {
        admin.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1",
                  {role});
        ASSERT_TRUE(eventually(
            [&] {
                return admin.run("SELECT 1 FROM pg_stat_activity WHERE usename = $1", {role})
                           .size() == 0;
            },
            seconds(10)));
    };
    pg.execute("postgres", "ALTER ROLE " + role + " CONNECTION LIMIT 2");
    end_its_backends();
    // Logged on one by one: attempts at once from one peer are the logon slow-down's to judge.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 12; ++i) {
        clients.push_back(std::make_unique<Client>(server->port(), dir.path()));
        ASSERT_EQ(clients.back()->logon("ana", "senha-ana"), rc::ok) << server->log();
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> senders;
    for (auto& client : clients) {
        senders.emplace_back([&failures, &client] {
            for (int j = 0; j < 10; ++j) {
                failures += client->call("GET", "/v1/templates").first == rc::ok ? 0 : 1;
            }
        });
    }
    for (auto& t : senders) {
        t.join();
    }
    EXPECT_EQ(failures, 0) << server->log();

    pg.execute("postgres", "ALTER ROLE " + role + " CONNECTION LIMIT 0");
    end_its_backends();
    Client& client = *clients.front();
    EXPECT_EQ(client.call("GET", "/v1/templates").first, rc::too_many_connections);
    EXPECT_EQ(Client(server->port(), dir.path()).logon("beta", "senha-beta"),
              rc::too_many_connections);
    EXPECT_TRUE(eventually([&] { return unhealthy_for_the_database(server->port()); }, seconds(10)))
        << health(server->port());
    pg.execute("postgres", "ALTER ROLE " + role + " CONNECTION LIMIT -1");
    EXPECT_TRUE(
        eventually([&] { return client.logon("ana", "senha-ana") == rc::ok; }, seconds(20)));
    const std::string log = server->log();
    EXPECT_NE(log.find("database failure: "), std::string::npos) << log;
    EXPECT_NE(log.find("too many connections for role"), std::string::npos) << log;
}

// A schema updated under a running instance is one its statements may not fit.
TEST_F(DatabaseFailure, AnotherSchemaVersionTakesTheInstanceOut) {
    const std::string database = store_database(server->data());
    server::PgConnection store(database);
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_TRUE(
        eventually([&] { return health(server->port()) == "HTTP/1.1 200 OK|ok\n"; }, seconds(10)));
    const auto newer = std::to_string(server::postgres_schema_version() + 1);
    store.run("INSERT INTO schema_version(version) VALUES (" + newer + ")");
    EXPECT_TRUE(eventually(
        [&] {
            return health(server->port()).find("database schema version " + newer) !=
                   std::string::npos;
        },
        seconds(10)))
        << health(server->port());
    store.run("DELETE FROM schema_version WHERE version = " + newer);
    EXPECT_TRUE(
        eventually([&] { return health(server->port()) == "HTTP/1.1 200 OK|ok\n"; }, seconds(10)));
}

} // namespace
} // namespace qorvex::test
