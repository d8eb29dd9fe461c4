#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api_client.h"
#include "platform/sysinfo.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"
#include "server/pg_db.h"
#include "server_fixture.h"
#include "support/pgbouncer_server.h"
#include "support/postgres_server.h"
#include "support/postgres_store.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using quorvanel::TCustomQuorvanelApi;

// PgBouncer in transaction mode with two server connections for many client ones: consecutive
// statements of one instance land on different server sessions, and a server session serves
// instances that came before. Nothing may depend on what a session kept.
TEST(Pooler, TransactionModeServesLogonsUploadsListingsAndDownloads) {
    if (!store_is_shared()) {
        GTEST_SKIP() << "a pooler stands before a database server";
    }
    TempDir dir;
    const std::string direct = store_database(dir.path() / "data");
    Pgbouncer bouncer(PostgresServer::get().port(),
                      {{"quorvanel_pool", "quorvanel", store_schema(direct)}}, "quorvanel",
                      kStorePassword);
    ASSERT_TRUE(bouncer.start()) << bouncer.error();
    const std::vector<std::string> through = {"--database", bouncer.connection("quorvanel_pool")};
    auto first = own_server(dir.path(), through);
    ASSERT_TRUE(first->start()) << first->log();

    TCustomQuorvanelApi ana;
    ana.ArqConfigPadrao = client_config(dir.path(), "ana", first->port(), shared().cert);
    ASSERT_EQ(ana.f_AbreSessao("ACME", "ana", "senha-ana"), rc::ok) << first->log();
    // Logged on one by one: attempts at once from one peer are the logon slow-down's to judge.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<Client>(first->port(), dir.path()));
        ASSERT_EQ(clients.back()->logon("beta", "senha-beta"), rc::ok) << first->log();
    }
    std::vector<std::thread> readers;
    std::atomic<int> failures{0};
    for (auto& client : clients) {
        readers.emplace_back([&failures, &client] {
            for (int j = 0; j < 10; ++j) {
                failures += client->call("GET", "/v1/templates").first == rc::ok ? 0 : 1;
            }
        });
    }
    std::vector<std::int64_t> sent;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "lote" + std::to_string(i) + ".txt";
        write_file(dir.file(name), random_content(3000 + i, static_cast<unsigned>(i)));
        ASSERT_EQ(
            ana.f_AdicionaArquivo(dir.file(name), "", "", "BETA", 0, "", "", false, false, 0, 0),
            rc::ok)
            << first->log();
        sent.push_back(ana.IsnArquivo);
    }
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(failures, 0) << first->log() << bouncer.log();

    // A second instance on the pooler the first has used starts and serves as well.
    auto second = sibling_server(*first, dir.path() / "b", through);
    ASSERT_TRUE(second->start()) << second->log();
    TCustomQuorvanelApi beta;
    beta.ArqConfigPadrao = client_config(dir.path(), "beta", second->port(), shared().cert);
    ASSERT_EQ(beta.f_AbreSessao("ACME", "beta", "senha-beta"), rc::ok) << second->log();
    fs::create_directories(dir.path() / "in");
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(beta.f_ObtemArquivo(sent[i], (dir.path() / "in").string()), rc::ok)
            << second->log();
        const std::string name = "lote" + std::to_string(i) + ".txt";
        EXPECT_EQ(read_file((dir.path() / "in" / name).string()), read_file(dir.file(name)));
    }
}

// pg_stat_activity tells the instances on one database apart.
TEST(Pooler, EachInstanceNamesItselfToTheDatabase) {
    if (!store_is_shared()) {
        GTEST_SKIP() << "only a database server is told";
    }
    TempDir dir;
    auto server = own_server(dir.path());
    ASSERT_TRUE(server->start());
    Client client(server->port(), dir.path());
    ASSERT_EQ(client.logon("ana", "senha-ana"), rc::ok);
    server::PgConnection admin(PostgresServer::get().admin());
    // The fixture's server picks its port as it listens, after its first connection: its process
    // number tells it apart.
    const std::string name =
        "quorvaneld " + platform::host_name() + " pid " + std::to_string(server->pid());
    server::PgRows rows =
        admin.run("SELECT count(*) FROM pg_stat_activity WHERE application_name = $1", {name});
    ASSERT_TRUE(rows.ok());
    EXPECT_GT(rows.integer(0, 0), 0)
        << name << " among "
        << admin.run("SELECT string_agg(application_name, '|') FROM pg_stat_activity").text(0, 0);
}

} // namespace
} // namespace qorvex::test
