#include <chrono>
#include <system_error>

#include <gtest/gtest.h>

#include "quorvanel/result_codes.h"
#include "raw_client.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace rc = quorvanel::rc;
using namespace std::string_literals;
using std::chrono::seconds;

std::string wrong_logon() {
    return post("/v1/session", R"({"context":"ACME","user":"ana","password":"errada"})");
}

// Behind a trusted balancer the client's address, not the balancer's, is the peer: in the log
// and for the logon slow-down. Anything else from the balancer is closed; a header from anyone
// else is never taken.
TEST(ProxyProtocol, TakesTheClientAddressOnlyFromListedBalancers) {
    TempDir dir;
    auto server = own_server(dir.path(), {"--proxy-from", "127.0.0.0/8"});
    ASSERT_TRUE(server->start());
    const int port = server->port();

    RawClient v1(port, "PROXY TCP4 203.0.113.9 127.0.0.1 5555 7443\r\n");
    EXPECT_EQ(v1.exchange(wrong_logon()).first, rc::access_denied);
    const std::string v2_header = "\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0C"s +
                                  "\xC6\x33\x64\x07\x7F\x00\x00\x01\x15\xB3\x1D\x13"s;
    RawClient v2(port, v2_header);
    EXPECT_EQ(v2.exchange(wrong_logon()).first, rc::access_denied);
    EXPECT_TRUE(eventually(
        [&] {
            const std::string log = server->log();
            return log.find("from 203.0.113.9") != std::string::npos &&
                   log.find("from 198.51.100.7") != std::string::npos;
        },
        seconds(5)))
        << server->log();

    EXPECT_THROW(RawClient{port}, std::system_error) << "a balancer's connection needs a header";
    EXPECT_THROW(RawClient(port, "PROXY TCP4 203.0.113.9 nope\r\n"), std::system_error);
    EXPECT_THROW(RawClient(shared().server->port(), "PROXY TCP4 203.0.113.9 127.0.0.1 1 2\r\n"),
                 std::system_error)
        << "a server that trusts no balancer takes no header";
}

} // namespace
} // namespace qorvex::test
