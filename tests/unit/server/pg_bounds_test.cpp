#include <asio.hpp>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "server/pg_db.h"
#include "server/postgres_schema.h"
#include "server/store_choice.h"
#include "support/postgres_server.h"
#include "support/postgres_store.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using clock_type = std::chrono::steady_clock;

TEST(PostgresBounds, StorePingAnswersWhileTheServerDoes) {
    const std::string database = test::fresh_store_schema();
    std::string error;
    ASSERT_TRUE(update_metadata_schema(database, error)) << error;
    test::TempDir dir;
    auto store = open_metadata_store(dir.path().string(), database, 1, error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(store->ping());
    EXPECT_TRUE(store->ping()) << "the one pooled connection came back after the first ping";
}

// A backend that stops answering (a server under a stuck disk, a route that went dead) costs a
// ping its bound, not the minutes TCP would wait.
TEST(PostgresBounds, PingOfAStuckBackendEndsWithinItsBound) {
    auto& server = test::PostgresServer::get();
    PgConnection conn(server.admin());
    ASSERT_TRUE(conn.ok()) << conn.error();
    PgRows pid = conn.run("SELECT pg_backend_pid()::bigint");
    ASSERT_TRUE(pid.ok() && pid.size() == 1);
    const auto backend = static_cast<pid_t>(pid.integer(0, 0));
    EXPECT_TRUE(conn.ping(seconds(5)));

    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    auto start = clock_type::now();
    bool answered = conn.ping(milliseconds(300));
    auto took = clock_type::now() - start;
    ::kill(backend, SIGCONT);
    EXPECT_FALSE(answered);
    EXPECT_LT(took, seconds(2));
}

// A server that accepts the connection and never answers: libpq on its own would wait as long as
// the kernel keeps the connection, so a worker opening a pooled connection would hang with it.
TEST(PostgresBounds, ConnectingToAServerThatNeverAnswersGivesUp) {
    asio::io_context io;
    asio::ip::tcp::acceptor silent(io, {asio::ip::make_address("127.0.0.1"), 0});
    const auto port = silent.local_endpoint().port();
    asio::ip::tcp::socket held(io);
    std::thread taker([&] {
        asio::error_code ignored;
        silent.accept(held, ignored);
    });
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(port) +
                                 " dbname=x user=x password=x sslmode=disable";
    auto start = clock_type::now();
    auto attempt = std::async(std::launch::async, [&] { return PgConnection(conninfo).ok(); });
    bool ended = attempt.wait_for(seconds(20)) == std::future_status::ready;
    auto took = clock_type::now() - start;
    // Whatever happened, the attempt must end before the socket it uses goes.
    asio::error_code ignored;
    silent.close(ignored);
    held.close(ignored);
    taker.join();
    EXPECT_TRUE(ended) << "libpq still waiting after 20 s";
    EXPECT_FALSE(attempt.get());
    EXPECT_LT(took, seconds(15));
}

} // namespace
} // namespace qorvex::server
