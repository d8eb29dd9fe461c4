/*
 * Sets up one database and password file per process, on first use, and hands out numbered schemas
 * inside it. The connection string carries the schema name, which the other functions read back
 * out of it, so no table of schemas is kept.
 */
#include "support/postgres_store.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "support/file_text.h"
#include "support/postgres_server.h"

namespace qorvex::test {

namespace {

// A password-file field: ":" and "\" escaped.
std::string passfile_field(const std::string& value) {
    // For example, a:b\c becomes a\:b\\c; an unescaped colon would end the field early.
    std::string out;
    for (char c : value) {
        if (c == ':' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

struct StoreDatabase {
    std::string passfile;
    StoreDatabase() {
        auto& server = PostgresServer::get();
        server.create_database("quorvanel", "quorvanel", kStorePassword);
        // The process id keeps test binaries running at the same time from sharing a file.
        passfile = (std::filesystem::temp_directory_path() /
                    ("qorvex-pgpass-" + std::to_string(::getpid())))
                       .string();
        write_text(passfile, "127.0.0.1:" + std::to_string(server.port()) +
                                 ":quorvanel:quorvanel:" + passfile_field(kStorePassword) + "\n");
        // libpq ignores a password file that group or others can access.
        std::filesystem::permissions(passfile, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
    }
    ~StoreDatabase() {
        std::error_code ignored;
        std::filesystem::remove(passfile, ignored);
    }
};

} // namespace

std::string fresh_store_schema() {
    // Built by the first call only, even with several threads calling; the atomic counter then
    // gives t1, t2 and so on.
    static StoreDatabase database;
    static std::atomic<int> next{0};
    const std::string schema = "t" + std::to_string(++next);
    auto& server = PostgresServer::get();
    server.execute("quorvanel", "CREATE SCHEMA " + schema + " AUTHORIZATION quorvanel");
    return "host=127.0.0.1 port=" + std::to_string(server.port()) +
           " dbname=quorvanel user=quorvanel passfile=" + database.passfile +
           " options='-c search_path=" + schema + "'";
}

std::string store_schema(const std::string& database) {
    const std::string marker = "search_path=";
    // With search_path=t3' at the end, this starts at the t and stops before the quote, giving t3.
    // The marker must be present.
    const auto from = database.find(marker) + marker.size();
    return database.substr(from, database.find('\'', from) - from);
}

void set_store_writable(const std::string& database, bool writable) {
    const std::string schema = store_schema(database);
    // Affects only tables that exist now, so call it after they are created. Reading stays
    // allowed.
    PostgresServer::get().execute("quorvanel",
                                  std::string(writable ? "GRANT" : "REVOKE") +
                                      " INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schema +
                                      (writable ? " TO" : " FROM") + " quorvanel");
}

} // namespace qorvex::test
