#include <thread>

#include <gtest/gtest.h>

#include "server/password_hash.h"
#include "server/session_table.h"

namespace qorvex::server {
namespace {

TEST(PasswordHash, SaltedAndVerified) {
    auto a = hash_password("segredo");
    auto b = hash_password("segredo");
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_EQ(a.find("segredo"), std::string::npos);
    EXPECT_TRUE(verify_password("segredo", a));
    EXPECT_FALSE(verify_password("Segredo", a));
    EXPECT_FALSE(verify_password("segredo", "scrypt$16384$8$1$zz$00"));
    EXPECT_FALSE(verify_password("segredo", ""));
}

TEST(SessionTable, TokensAreRandomAndExpireWhenIdle) {
    SessionTable table(std::chrono::seconds(1), std::chrono::hours(1));
    Session s{1, 2, "ACME", "ANA"};
    auto t1 = table.open(s);
    auto t2 = table.open(s);
    EXPECT_NE(t1, t2);
    EXPECT_EQ(t1.size(), 64u);
    ASSERT_TRUE(table.find(t1));
    EXPECT_EQ(table.find(t1)->login, "ANA");
    auto forged = t1;
    forged[0] = forged[0] == '0' ? '1' : '0';
    EXPECT_FALSE(table.find(forged));
    table.close(t2);
    EXPECT_FALSE(table.find(t2));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_FALSE(table.find(t1));
}

TEST(LogonThrottle, SlowsFromTheThirdFailureUpToALimit) {
    LogonThrottle t;
    EXPECT_EQ(t.delay_for("k").count(), 0);
    t.failed("k");
    EXPECT_EQ(t.delay_for("k").count(), 0);
    t.failed("k");
    EXPECT_EQ(t.delay_for("k").count(), 250);
    t.failed("k");
    EXPECT_EQ(t.delay_for("k").count(), 500);
    for (int i = 0; i < 20; ++i) {
        t.failed("k");
    }
    EXPECT_EQ(t.delay_for("k").count(), 8000);
    EXPECT_EQ(t.delay_for("other").count(), 0);
    t.succeeded("k");
    EXPECT_EQ(t.delay_for("k").count(), 0);
}

} // namespace
} // namespace qorvex::server
