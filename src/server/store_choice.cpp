/*
 * Picks the metadata backend from the database string: PostgreSQL when it holds text, SQLite when
 * it is empty. A store reaches the caller, who then owns it, only after its ok() has passed.
 * Bringing the PostgreSQL schema up to date is a separate call that opens its own connection.
 */
#include "server/store_choice.h"

#include <filesystem>

#include "server/postgres_metadata_store.h"
#include "server/postgres_schema.h"
#include "server/sqlite_metadata_store.h"

namespace qorvex::server {

std::unique_ptr<MetadataStore> open_metadata_store(const std::string& data_dir,
                                                   const std::string& database,
                                                   std::size_t connections, std::string& error) {
    if (!database.empty()) {
        auto store = std::make_unique<PostgresMetadataStore>(database, connections);
        if (!store->ok()) {
            error = store->error();
            return nullptr;
        }
        return store;
    }
    auto store = std::make_unique<SqliteMetadataStore>(
        (std::filesystem::path(data_dir) / "quorvanel.db").string());
    if (!store->ok()) {
        error = "cannot open the store in " + data_dir;
        return nullptr;
    }
    return store;
}

bool update_metadata_schema(const std::string& database, std::string& error) {
    // Nothing to migrate for SQLite here, so this counts as success and leaves error untouched.
    if (database.empty()) {
        return true;
    }
    PgConnection conn(database);
    if (!conn.ok()) {
        error = "cannot connect to " + describe_conninfo(database) + ": " + conn.error();
        return false;
    }
    return migrate_postgres_schema(conn, error);
}

} // namespace qorvex::server
