// The service under clients that hold connections without finishing a request, and with more
// connections than it takes or descriptors it has.
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/socket_wait.h"
#include "quorvanel/result_codes.h"
#include "raw_client.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace rc = quorvanel::rc;
using asio::ip::tcp;
using clock = std::chrono::steady_clock;

const std::string logon_request =
    post("/v1/session", R"({"context":"ACME","user":"ana","password":"senha-ana"})");

tcp::endpoint service(int port) {
    return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
}

// The service closed the connection (or sent something, which none of these ever asks for).
bool closed_by_service(int fd) {
    return platform::wait_socket(fd, false, 0) == platform::SocketWait::ready;
}

// A TLS connection whose request head never ends: one more header byte at each dribble().
class SlowHead {
public:
    SlowHead(asio::io_context& io, asio::ssl::context& tls, int port) : stream_(io, tls) {
        stream_.lowest_layer().connect(service(port));
        stream_.handshake(asio::ssl::stream_base::client);
        asio::write(stream_, asio::buffer(std::string("GET /v1/templates HTTP/1.1\r\nX-Slow: ")));
    }
    // False once the service has closed the connection.
    bool dribble() {
        if (closed_by_service(stream_.lowest_layer().native_handle())) {
            return false;
        }
        asio::error_code ec;
        asio::write(stream_, asio::buffer("a", 1), ec);
        return !ec;
    }

private:
    asio::ssl::stream<tcp::socket> stream_;
};

// Connections that never even start their TLS handshake.
std::vector<tcp::socket> silent_connections(asio::io_context& io, int port, int count) {
    std::vector<tcp::socket> out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(io).connect(service(port));
    }
    return out;
}

// How many of them the service closed, waiting up to limit for at least want.
std::size_t closed_within(std::vector<tcp::socket>& sockets, std::size_t want,
                          std::chrono::seconds limit) {
    const auto end = clock::now() + limit;
    for (;;) {
        std::size_t closed = 0;
        for (auto& s : sockets) {
            closed += closed_by_service(s.native_handle()) ? 1 : 0;
        }
        if (closed >= want || clock::now() > end) {
            return closed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST(QuorvanelSlowClients, SlowHeadsLockNobodyOutAndEndAtTheHeadDeadline) {
    TempDir dir;
    // The fixture's idle limit is 10 s: only the head deadline can end these within 8 s.
    auto server = own_server(dir.path(), {"--head-seconds", "2"});
    ASSERT_TRUE(server->start());
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    std::vector<std::unique_ptr<SlowHead>> slow;
    for (int i = 0; i < 80; ++i) {
        slow.push_back(std::make_unique<SlowHead>(io, tls, server->port()));
    }
    auto silent = silent_connections(io, server->port(), 80);

    auto dribble_all = [&slow] {
        std::size_t open = 0;
        for (auto& s : slow) {
            open += s->dribble() ? 1 : 0;
        }
        return open;
    };
    // Made under a sanitizer, the first of them may already be gone: only the service closes
    // them (a failed handshake would have thrown), and only its head deadline within 8 s.
    const auto end = clock::now() + std::chrono::seconds(8);
    RawClient normal(server->port());
    EXPECT_EQ(normal.exchange(logon_request).first, rc::ok);

    std::size_t still_open = slow.size();
    while (still_open > 0 && clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        still_open = dribble_all();
    }
    EXPECT_EQ(still_open, 0U) << "heads sent a byte at a time outlived the head deadline";
    EXPECT_EQ(closed_within(silent, silent.size(), std::chrono::seconds(2)), silent.size());
    EXPECT_NE(server->log().find("request head not complete in 2 s"), std::string::npos);
    // The normal client's kept connection is served still.
    EXPECT_EQ(normal.exchange(logon_request).first, rc::ok);
}

TEST(QuorvanelSlowClients, ConnectionsOverTheLimitAreRefusedWhileTheOthersAreServed) {
    TempDir dir;
    auto server = own_server(dir.path(), {"--max-connections", "4"});
    ASSERT_TRUE(server->start());
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawClient>(server->port()));
        ASSERT_EQ(held.back()->exchange(logon_request).first, rc::ok);
    }
    EXPECT_EQ(RawClient(server->port()).exchange(logon_request).first, rc::too_many_connections);

    // A few more wait for their 104 (until the head deadline of 20 s); the rest are closed at
    // once, before any handshake.
    asio::io_context io;
    auto extra = silent_connections(io, server->port(), 40);
    EXPECT_GE(closed_within(extra, 24, std::chrono::seconds(5)), 24U);
    for (auto& h : held) {
        EXPECT_EQ(h->exchange(logon_request).first, rc::ok);
    }
    EXPECT_NE(server->log().find("too many connections"), std::string::npos);
}

TEST(QuorvanelSlowClients, RunningOutOfDescriptorsRefusesAndLogsButKeepsServing) {
    TempDir dir;
    auto server = own_server(dir.path());
    server->limit_open_files(40);
    ASSERT_TRUE(server->start());
    // The start's upkeep first: the checked build's type checks need descriptors of their own,
    // and would take a sweep that meets none left for a fault.
    ASSERT_TRUE(eventually([&] { return server->log().find("purge: ") != std::string::npos; },
                           std::chrono::seconds(10)))
        << server->log();
    {
        asio::io_context io;
        auto hogs = silent_connections(io, server->port(), 80);
        const auto end = clock::now() + std::chrono::seconds(10);
        while (server->log().find("cannot accept a connection") == std::string::npos &&
               clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_NE(server->log().find("cannot accept a connection"), std::string::npos)
            << server->log();
    }
    // Descriptors come back as the service sees the hogs' ends, which it may not have done for
    // all of them yet (a store on a database needs one more for its connection): the service is
    // still there and serves once they are back.
    int answer = -1;
    EXPECT_TRUE(eventually(
        [&] {
            try {
                RawClient normal(server->port());
                answer = normal.exchange(logon_request).first;
            } catch (const std::exception&) {
                answer = -1; // connection closed unanswered: a descriptor was still short
            }
            return answer == rc::ok;
        },
        std::chrono::seconds(10)))
        << "last answer " << answer << "\n"
        << server->log();
}

} // namespace
} // namespace qorvex::test
