// A listing that finds nothing waits at the service for a file of its recipient: answered when
// one commits (on this instance or, on a shared PostgreSQL store, on another), empty at the end
// of its wait, at once on drain; the service holds a bounded number, one per session.
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "api_client.h"
#include "metrics_scrape.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/free_port.h"
#include "support/pgbouncer_server.h"
#include "support/postgres_server.h"
#include "support/postgres_store.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace rc = quorvanel::rc;
using namespace std::chrono_literals;

// Long enough that a listing answered with a file was woken: one that waits to its end is
// answered empty.
constexpr int long_wait_ms = 60000;

std::string listing(const std::string& mask, int wait_ms) {
    quorvanel::Json body{{"filter", {{"name_mask", mask}, {"status_logon", 2}}}, {"limit", 10}};
    if (wait_ms > 0) {
        body["wait_ms"] = wait_ms;
    }
    return body.dump();
}

struct Answer {
    int code = -1;
    quorvanel::Json body;
};

// One quorvaneld with its metrics address, so a test can see that a listing is being held.
struct WaitingServer {
    explicit WaitingServer(const std::filesystem::path& folder, std::vector<std::string> extra = {})
        : work(folder) {
        extra.insert(extra.end(), {"--metrics", "127.0.0.1:" + std::to_string(metrics_port),
                                   "--listing-wait-seconds", "60"});
        server = own_server(folder, extra);
    }
    double waiting() const { return samples(scrape(metrics_port))["quorvaneld_waiting_listings"]; }
    bool holds(double count) const {
        return eventually([&] { return waiting() == count; }, 20s);
    }

    std::filesystem::path work;
    int metrics_port = free_port();
    std::unique_ptr<ServerProcess> server;
};

// A listing sent on a client of its own, on a thread, so the test can act while it waits.
std::future<Answer> wait_for_listing(Client& client, const std::string& mask, int wait_ms) {
    return std::async(std::launch::async, [&client, mask, wait_ms] {
        auto [code, body] = client.call("POST", "/v1/files/query", listing(mask, wait_ms),
                                        std::chrono::milliseconds(wait_ms));
        return Answer{code, body};
    });
}

bool pending(std::future<Answer>& answer) {
    return answer.wait_for(0s) == std::future_status::timeout;
}

int send_file(const std::filesystem::path& work, int port, const std::string& name,
              const std::string& destination) {
    quorvanel::TCustomQuorvanelApi ana;
    ana.ArqConfigPadrao = client_config(work, "ana", port, shared().cert);
    if (const int code = ana.f_AbreSessao("ACME", "ana", "senha-ana"); code != rc::ok) {
        return code;
    }
    const std::string path = (work / name).string();
    write_file(path, random_content(4096, 5));
    return ana.f_AdicionaArquivo(path, "", "", destination, 0, "", "", false, false, 0, 0);
}

std::string first_name(const Answer& a) {
    return a.code == rc::ok && !a.body["files"].empty() ? a.body["files"][0].value("name", "")
                                                        : std::string();
}

TEST(ListingWait, TheLogonOffersTheWaitAndAListingAnswersWhenAFileForItsUserOrGroupCommits) {
    TempDir dir;
    WaitingServer s(dir.path());
    ASSERT_TRUE(s.server->start()) << s.server->log();
    Client beta(s.server->port(), dir.path());
    auto [logon_code, logon] = beta.call(
        "POST", "/v1/session", R"({"context":"ACME","user":"beta","password":"senha-beta"})");
    ASSERT_EQ(logon_code, rc::ok);
    EXPECT_EQ(logon.value("listing_wait_ms", 0), 60000);
    beta.use_token(logon["token"]);

    // To the user itself, and to FIN, a group it belongs to.
    for (const std::string destination : {"BETA", "FIN"}) {
        SCOPED_TRACE(destination);
        const std::string name = "PARA_" + destination + ".TXT";
        auto answer = wait_for_listing(beta, name, long_wait_ms);
        ASSERT_TRUE(s.holds(1)) << s.server->log();
        // A file for somebody else leaves the listing waiting.
        ASSERT_EQ(send_file(dir.path(), s.server->port(), name, "CARLA"), rc::ok);
        ASSERT_EQ(send_file(dir.path(), s.server->port(), name, destination), rc::ok);
        const Answer got = answer.get();
        EXPECT_EQ(first_name(got), name) << got.body.dump();
        EXPECT_EQ(got.body["files"].size(), 1U);
        EXPECT_TRUE(s.holds(0));
    }
}

TEST(ListingWait, AWaitEndsAtItsBoundEmptyAndAListingWithoutOneIsAnsweredAsBefore) {
    TempDir dir;
    WaitingServer s(dir.path());
    ASSERT_TRUE(s.server->start()) << s.server->log();
    Client beta(s.server->port(), dir.path());
    ASSERT_EQ(beta.logon("beta", "senha-beta"), rc::ok);
    EXPECT_EQ(beta.call("POST", "/v1/files/query", listing("NADA*", 300)).first, rc::no_data);
    EXPECT_EQ(beta.call("POST", "/v1/files/query", listing("NADA*", 0)).first, rc::no_data);
    ASSERT_EQ(send_file(dir.path(), s.server->port(), "JA.TXT", "BETA"), rc::ok);
    Answer at_once;
    std::tie(at_once.code, at_once.body) =
        beta.call("POST", "/v1/files/query", listing("JA.TXT", long_wait_ms),
                  std::chrono::milliseconds(long_wait_ms));
    EXPECT_EQ(first_name(at_once), "JA.TXT");
    EXPECT_EQ(s.waiting(), 0);
}

TEST(ListingWait, PastTheBoundOfHeldListingsOneIsAnsweredAtOnceAndASessionHoldsOnlyItsNewest) {
    TempDir dir;
    WaitingServer s(dir.path(), {"--max-waiting-listings", "1"});
    ASSERT_TRUE(s.server->start()) << s.server->log();
    Client beta(s.server->port(), dir.path());
    ASSERT_EQ(beta.logon("beta", "senha-beta"), rc::ok);
    Client carla(s.server->port(), dir.path());
    ASSERT_EQ(carla.logon("carla", "senha-carla"), rc::ok);

    auto held = wait_for_listing(beta, "X*", long_wait_ms);
    ASSERT_TRUE(s.holds(1));
    // Over the bound: answered while the first still waits.
    EXPECT_EQ(carla
                  .call("POST", "/v1/files/query", listing("X*", long_wait_ms),
                        std::chrono::milliseconds(long_wait_ms))
                  .first,
              rc::no_data);
    EXPECT_TRUE(pending(held));

    // The same session asks again on another connection (it gave up on the first): the first
    // is answered, the new one waits.
    Client again(s.server->port(), dir.path());
    again.use_token(beta.token());
    auto newer = wait_for_listing(again, "X*", long_wait_ms);
    EXPECT_EQ(held.get().code, rc::no_data);
    EXPECT_TRUE(s.holds(1));
    EXPECT_TRUE(pending(newer));
    ASSERT_EQ(send_file(dir.path(), s.server->port(), "X1.TXT", "BETA"), rc::ok);
    EXPECT_EQ(first_name(newer.get()), "X1.TXT");
}

TEST(ListingWait, ADrainAnswersAHeldListingAtOnceAndEnds) {
    TempDir dir;
    WaitingServer s(dir.path(), {"--drain-seconds", "300"});
    ASSERT_TRUE(s.server->start()) << s.server->log();
    Client beta(s.server->port(), dir.path());
    ASSERT_EQ(beta.logon("beta", "senha-beta"), rc::ok);
    auto held = wait_for_listing(beta, "X*", long_wait_ms);
    ASSERT_TRUE(s.holds(1));
    // Held to its wait or to the drain's limit, the service would outlast this.
    EXPECT_TRUE(s.server->terminate_within(30s)) << s.server->log();
    EXPECT_EQ(held.get().code, rc::no_data);
}

// Two instances on one PostgreSQL store: the listing held by one hears the commit of the other.
// Through a pooler in transaction mode a LISTEN is lost; the instance finds that out and looks
// again by itself, and a listener given the database directly hears the commits again.
TEST(ListingWait, AListingHeldOnOneInstanceAnswersWhenAnotherStoresTheFile) {
    if (!store_is_shared()) {
        GTEST_SKIP() << "instances share only a PostgreSQL store";
    }
    TempDir dir;
    const std::string direct = store_database(dir.path() / "a" / "data");
    Pgbouncer bouncer(PostgresServer::get().port(),
                      {{"quorvanel_pool", "quorvanel", store_schema(direct)}}, "quorvanel",
                      kStorePassword);
    ASSERT_TRUE(bouncer.start()) << bouncer.error();
    const std::string pooled = bouncer.connection("quorvanel_pool");
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* log_says;
    };
    const Case cases[] = {
        {"direct", {}, "commit notifications: listening"},
        {"pooled", {"--database", pooled}, "did not arrive on the listening connection"},
        {"pooled, listener direct",
         {"--database", pooled, "--notify-database", direct},
         "commit notifications: listening"},
    };
    WaitingServer sender(dir.path() / "a");
    ASSERT_TRUE(sender.server->start()) << sender.server->log();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int metrics_port = free_port();
        std::vector<std::string> extra = c.options;
        extra.insert(extra.end(), {"--metrics", "127.0.0.1:" + std::to_string(metrics_port),
                                   "--listing-wait-seconds", "60"});
        auto waiter =
            sibling_server(*sender.server, dir.path() / ("b" + std::to_string(round++)), extra);
        ASSERT_TRUE(waiter->start()) << waiter->log();
        ASSERT_TRUE(
            eventually([&] { return waiter->log().find(c.log_says) != std::string::npos; }, 20s))
            << waiter->log();

        Client beta(waiter->port(), dir.path());
        ASSERT_EQ(beta.logon("beta", "senha-beta"), rc::ok);
        const std::string name = "OUTRA_" + std::to_string(round) + ".TXT";
        auto answer = wait_for_listing(beta, name, long_wait_ms);
        ASSERT_TRUE(eventually(
            [&] { return samples(scrape(metrics_port))["quorvaneld_waiting_listings"] == 1; },
            20s));
        ASSERT_EQ(send_file(dir.path(), sender.server->port(), name, "BETA"), rc::ok);
        EXPECT_EQ(first_name(answer.get()), name) << waiter->log();
    }
}

} // namespace
} // namespace qorvex::test
