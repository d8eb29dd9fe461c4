#include <memory>

#include <gtest/gtest.h>

#include "api_client.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace rc = quorvanel::rc;

// Two instances on one store and one content folder, as behind a load balancer. Only a
// PostgreSQL store is shared so: on SQLite the service runs alone and these tests skip.
class SharedInstances : public ::testing::Test {
protected:
    void SetUp() override {
        if (!store_is_shared()) {
            GTEST_SKIP() << "instances share only a PostgreSQL store";
        }
        first = own_server(work());
        ASSERT_TRUE(first->start());
        second = sibling_server(*first, dir.path() / "b");
        ASSERT_TRUE(second->start());
    }
    std::filesystem::path work() const { return dir.path() / "a"; }

    TempDir dir;
    std::unique_ptr<ServerProcess> first;
    std::unique_ptr<ServerProcess> second;
};

TEST_F(SharedInstances, ATokenWorksOnEveryInstanceAndALogoutEndsItOnAll) {
    Client a(first->port(), work());
    Client b(second->port(), work());
    ASSERT_EQ(a.logon("ana", "senha-ana"), rc::ok);
    b.use_token(a.token());
    EXPECT_EQ(b.call("GET", "/v1/templates").first, rc::ok);
    EXPECT_EQ(b.call("DELETE", "/v1/session").first, rc::ok);
    EXPECT_EQ(a.call("GET", "/v1/templates").first, rc::not_logged_on);
    EXPECT_EQ(b.call("GET", "/v1/templates").first, rc::not_logged_on);
}

} // namespace
} // namespace qorvex::test
