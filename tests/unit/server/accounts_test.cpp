/*
 * Covers the steps of a logon: hashing and verifying passwords, session tokens that can be found
 * until closed or idle too long, and a memory of recent good logons that spares the slow password
 * check. The last test wraps verify_password in a counter, so the expected counts show which calls
 * were answered from memory.
 */
#include <thread>

#include <gtest/gtest.h>

#include "server/password_hash.h"
#include "server/recent_logons.h"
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
    // A stored text that is malformed or empty gives a plain false, not an exception.
    EXPECT_FALSE(verify_password("segredo", "scrypt$16384$8$1$zz$00"));
    EXPECT_FALSE(verify_password("segredo", ""));
}

TEST(SessionTable, TokensAreRandomAndExpireWhenIdle) {
    SessionTable table(std::chrono::seconds(1), std::chrono::hours(1));
    Session s{1, 2, "ACME", "ANA", "scrypt$x"};
    auto t1 = table.open(s);
    auto t2 = table.open(s);
    EXPECT_NE(t1, t2);
    EXPECT_EQ(t1.size(), 64u);
    ASSERT_TRUE(table.find(t1));
    EXPECT_EQ(table.find(t1)->login, "ANA");
    // Changes just the first character, so the forged token keeps the right length and is sure to
    // differ.
    auto forged = t1;
    forged[0] = forged[0] == '0' ? '1' : '0';
    EXPECT_FALSE(table.find(forged));
    table.close(t2);
    EXPECT_FALSE(table.find(t2));
    // Goes past the one-second idle limit while staying far below the one-hour limit, so only
    // idleness can have ended the session.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_FALSE(table.find(t1));
}

// The slow check runs only when the kept digest cannot decide: a new user, a wrong password, a
// changed password or an entry past its time.
TEST(RecentLogons, RepeatedGoodLogonsSkipTheSlowCheckAndNothingElseDoes) {
    int slow = 0;
    auto counted = [&slow](const std::string& password, const std::string& stored) {
        ++slow;
        return verify_password(password, stored);
    };
    RecentLogons logons(counted);
    const std::string stored = hash_password("segredo");

    EXPECT_TRUE(logons.verify(1, 7, "segredo", stored));
    EXPECT_TRUE(logons.verify(1, 7, "segredo", stored));
    EXPECT_EQ(slow, 1);

    EXPECT_FALSE(logons.verify(1, 7, "Segredo", stored));
    EXPECT_FALSE(logons.verify(1, 7, "", stored));
    EXPECT_EQ(slow, 3) << "a wrong password always costs the slow check";

    // This call and the next each change one of the two numbers while giving the password
    // remembered for 1 and 7, so an entry found by one number alone would wrongly answer.
    EXPECT_FALSE(logons.verify(1, 8, "segredo", hash_password("outra")))
        << "another user's entry never answers";
    EXPECT_FALSE(logons.verify(2, 7, "segredo", hash_password("outra")));

    const std::string changed = hash_password("novo");
    EXPECT_FALSE(logons.verify(1, 7, "segredo", changed)) << "the old password after a change";
    EXPECT_TRUE(logons.verify(1, 7, "novo", changed));
    EXPECT_TRUE(logons.verify(1, 7, "novo", changed));
    // Three so far, two for the other users, one for the old password and one for the first
    // "novo"; the second "novo" is answered from memory.
    EXPECT_EQ(slow, 7);

    // With a lifetime of zero the entry is already too old at the second logon, so both calls run
    // the slow check.
    RecentLogons expiring(counted, std::chrono::seconds(0));
    slow = 0;
    EXPECT_TRUE(expiring.verify(1, 7, "segredo", stored));
    EXPECT_TRUE(expiring.verify(1, 7, "segredo", stored));
    EXPECT_EQ(slow, 2);
}

} // namespace
} // namespace qorvex::server
