/*
 * Checks how the service's metadata store behaves on a real PostgreSQL server, through the two
 * calls that matter to an administrator: opening the store and updating its schema. Opening
 * refuses a schema version it does not know, so the first test opens, updates and opens again on
 * one fresh schema. Refusals are judged by the text both calls leave in the error string, which
 * must name the remedy and must not repeat the password.
 */
#include <gtest/gtest.h>

#include "server/pg_db.h"
#include "server/postgres_schema.h"
#include "server/store_choice.h"
#include "support/postgres_server.h"
#include "support/postgres_store.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

// Uses EXPECT and not ASSERT because the fatal macros return without a value, which a function
// returning a string cannot do.
std::string open_error(const std::string& database) {
    test::TempDir dir;
    std::string error;
    auto store = open_metadata_store(dir.path().string(), database, 2, error);
    EXPECT_FALSE(store);
    return error;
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

    // A row one above the program's own version makes the database look newer; from here both the
    // update and the opening must fail.
    PgConnection conn(database);
    ASSERT_TRUE(conn.run("INSERT INTO schema_version(version) VALUES ($1)",
                         {std::int64_t{postgres_schema_version() + 1}})
                    .ok());
    EXPECT_FALSE(update_metadata_schema(database, error)) << "a newer database is left alone";
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_NE(open_error(database).find("schema version"), std::string::npos);
}

TEST(PostgresStore, NoMessageShowsThePassword) {
    auto& server = test::PostgresServer::get();
    const std::string secret = "S3gredo-que-nao-aparece";
    const std::string port = std::to_string(server.port());
    // The last two strings are malformed, with a bad percent escape and an open quote, so they
    // fail while being parsed, where an error text could easily quote its input.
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
