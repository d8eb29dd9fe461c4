/*
 * Runs the metadata store, the logon throttle and the content sweep against a real PostgreSQL
 * server, each test on its own fresh schema or on connection strings that must fail. The usual
 * path is to update the schema as the administrator would, open the store with a pool of two
 * connections, then look at the tables through a separate connection to see what was really
 * written. The update has to come first, because opening a store on an empty schema is refused.
 */
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "quorvanel/digest.h"
#include "server/folder_content_store.h"
#include "server/pg_db.h"
#include "server/postgres_logon_throttle.h"
#include "server/postgres_schema.h"
#include "server/purge.h"
#include "server/store_choice.h"
#include "support/postgres_server.h"
#include "support/postgres_store.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

// Expects the open to fail and hands back the message for the caller to inspect. A store that
// opens is reported here as a failure, and the returned text is then whatever the call left in it.
std::string open_error(const std::string& database) {
    test::TempDir dir;
    std::string error;
    auto store = open_metadata_store(dir.path().string(), database, 2, error);
    EXPECT_FALSE(store);
    return error;
}

// The store of a fresh schema brought up to this build's version.
std::unique_ptr<MetadataStore> updated_store(const std::string& database,
                                             const test::TempDir& dir) {
    // Plain EXPECT is used because gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one. The result can therefore be null, and callers must assert it
    // before use.
    std::string error;
    EXPECT_TRUE(update_metadata_schema(database, error)) << error;
    auto store = open_metadata_store(dir.path().string(), database, 2, error);
    EXPECT_TRUE(store) << error;
    return store;
}

TEST(PostgresStore, ServiceRefusesASchemaItDoesNotKnowAndTheAdminUpdatesIt) {
    const std::string database = test::fresh_store_schema();
    EXPECT_NE(open_error(database).find("schema-update"), std::string::npos)
        << "an empty schema is not created behind the administrator's back";

    std::string error;
    ASSERT_TRUE(update_metadata_schema(database, error)) << error;
    ASSERT_TRUE(update_metadata_schema(database, error)) << "a second update changes nothing";
    test::TempDir dir;
    ASSERT_TRUE(open_metadata_store(dir.path().string(), database, 2, error)) << error;

    PgConnection conn(database);
    // A row one above the version this build knows makes the schema look newer, which both the
    // update and the open must refuse.
    ASSERT_TRUE(conn.run("INSERT INTO schema_version(version) VALUES ($1)",
                         {std::int64_t{postgres_schema_version() + 1}})
                    .ok());
    EXPECT_FALSE(update_metadata_schema(database, error)) << "a newer database is left alone";
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_NE(open_error(database).find("schema version"), std::string::npos);
}

// A busy session costs a read per request, not a write: "used" is written again only once it is
// the store's slack old. The table holds the token's digest, never the token.
TEST(PostgresStore, ASessionIsKeptByItsDigestAndItsUseWrittenOnlyWhenStale) {
    const std::string database = test::fresh_store_schema();
    test::TempDir dir;
    auto store = updated_store(database, dir);
    ASSERT_TRUE(store);
    // The idle limit of 2 s sets the write slack to a quarter of it, 500 ms, short enough for the
    // test to wait out.
    auto sessions = store->session_store(std::chrono::seconds(2), std::chrono::hours(1));
    const std::string token = sessions->open({1, 2, "ACME", "ANA", "scrypt$x"});
    ASSERT_FALSE(token.empty());

    PgConnection conn(database);
    // Yields -1 unless there is exactly one session row, so a missing row cannot satisfy the final
    // comparison with the opening time.
    const auto used = [&conn] {
        PgRows rows = conn.run("SELECT used FROM sessions");
        return rows.size() == 1 ? rows.integer(0, 0) : -1;
    };
    PgRows keys = conn.run("SELECT token_sha256 FROM sessions");
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.text(0, 0), quorvanel::sha256_hex(token));

    const auto opened = used();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(sessions->find(token));
    }
    EXPECT_EQ(used(), opened) << "requests within the slack write nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // slack: 2 s / 4
    ASSERT_TRUE(sessions->find(token));
    // The column counts milliseconds: after a 600 ms sleep, a rewritten value lies at least 500
    // above the one stored at opening.
    EXPECT_GE(used(), opened + 500);
}

// An instance killed while it checked a logon never ends its attempts: they stop counting once
// older than an attempt can last, while the failures stay until a success.
TEST(PostgresStore, AttemptsOfADeadInstanceAgeOutAndASuccessClearsTheRow) {
    const std::string database = test::fresh_store_schema();
    std::string error;
    ASSERT_TRUE(update_metadata_schema(database, error)) << error;
    PgPool pool(database, 2);
    // The second argument is how long an unfinished attempt counts. At 1 s, the 1200 ms sleep
    // below outlasts it.
    PostgresLogonThrottle throttle(pool, std::chrono::seconds(1));
    const auto failed_attempt = [&throttle] {
        auto delay = throttle.begin("k").count();
        throttle.failed("k");
        return delay;
    };
    // Once the key has failed, its attempts in progress count: these three never end.
    EXPECT_EQ(failed_attempt(), 0);
    for (int i = 0; i < 3; ++i) {
        throttle.begin("k");
    }
    // One failure plus three unfinished attempts make four, which costs 1000 ms. This call stays
    // unfinished too, hence four left to age out.
    EXPECT_EQ(throttle.begin("k").count(), 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(failed_attempt(), 0) << "the four left in progress no longer count";
    // The delay is read before the new failure is recorded: the call above saw one failure and got
    // 0, this one sees two and gets 250.
    EXPECT_EQ(failed_attempt(), 250);
    throttle.begin("k");
    throttle.succeeded("k");
    PgConnection conn(database);
    EXPECT_EQ(conn.run("SELECT count(*) FROM logon_attempts").integer(0, 0), 0);
}

// A sweep compares the folder with the rows: rows it cannot read must not pass for no rows.
TEST(PostgresStore, AStoreThatCannotBeReadSweepsNothing) {
    const std::string database = test::fresh_store_schema();
    test::TempDir dir;
    auto store = updated_store(database, dir);
    ASSERT_TRUE(store);
    FolderContentStore content(dir.path() / "content");
    auto writer = content.begin_write();
    writer->write("x", 1);
    const auto orphan = writer->commit();
    // Dated two hours back because the sweep spares content younger than the one hour it is given;
    // a file just committed would survive for that reason and prove nothing.
    std::filesystem::last_write_time(content.path_of(orphan),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(2));
    PgConnection conn(database);
    // Renaming the table makes the query for the rows fail while the connection still works. The
    // sweep after the rename back shows that the file was removable all along, so the zero came
    // from the failed read.
    ASSERT_TRUE(conn.exec("ALTER TABLE files RENAME TO files_away"));
    EXPECT_EQ(sweep_content(*store, content, std::chrono::hours(1)), 0u);
    EXPECT_NE(content.open(orphan), nullptr);
    ASSERT_TRUE(conn.exec("ALTER TABLE files_away RENAME TO files"));
    EXPECT_EQ(sweep_content(*store, content, std::chrono::hours(1)), 1u) << "readable again";
}

TEST(PostgresStore, NoMessageShowsThePassword) {
    auto& server = test::PostgresServer::get();
    const std::string secret = "S3gredo-que-nao-aparece";
    const std::string port = std::to_string(server.port());
    // The first two strings are well formed but carry a wrong login. The other two, with a bad
    // percent escape and an open quote, fail while being parsed, where a message could easily
    // quote its input.
    for (const std::string& database :
         {server.connection("quorvanel_none", "ninguem", secret),
          "postgresql://ninguem:" + secret + "@127.0.0.1:" + port + "/x",
          "postgresql://ninguem:" + secret + "%zz@127.0.0.1:" + port + "/x",
          "host=127.0.0.1 port=" + port + " password=" + secret + " dbname='unterminated"}) {
        std::string error = open_error(database);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
        EXPECT_FALSE(update_metadata_schema(database, error));
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
    }
}

} // namespace
} // namespace qorvex::server
