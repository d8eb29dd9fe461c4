// The SQLite backend: a database file opened for reading and writing, never created (a wrong path
// must not leave an empty database behind that then lacks the table).

#include <sqlite3.h>

#include "transports/database/sql_backend.h"

namespace qorvex::transports {
namespace {

// How long a statement waits for another program's write to end before it fails.
constexpr int kBusyTimeoutMs = 10000;

// Owns one open connection and closes it when destroyed. run takes a statement through its whole
// life: prepare, bind, read the column names, step through the rows, finalize. Database errors
// come back as text in the outcome instead of being thrown.
class SqliteBackend : public SqlBackend {
public:
    explicit SqliteBackend(sqlite3* db) : db_(db) {}
    ~SqliteBackend() override { sqlite3_close_v2(db_); }
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    SqlOutcome run(const std::string& sql, const std::vector<SqlValue>& values,
                   int max_rows) override {
        SqlOutcome out;
        sqlite3_stmt* stmt = nullptr;
        // On failure the message is copied before anything else touches the connection, as a later
        // call could replace it.
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            out.error = sqlite3_errmsg(db_);
            sqlite3_finalize(stmt);
            return out;
        }
        if (stmt == nullptr) { // only blanks or comments
            out.ok = true;
            return out;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            // SQLite counts parameters from 1, so values[0] goes to "?1", the numbering
            // number_parameters produces with this marker.
            bind(stmt, static_cast<int>(i) + 1, values[i]);
        }
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            const char* name = sqlite3_column_name(stmt, c);
            out.rows.columns.emplace_back(name != nullptr ? name : "");
        }
        int step = sqlite3_step(stmt);
        // A max_rows of zero or less means no limit. With a limit of 2 and five matching rows, the
        // third is stepped to but not stored, and the loop ends with step still at SQLITE_ROW.
        while (step == SQLITE_ROW &&
               (max_rows <= 0 || out.rows.rows.size() < static_cast<std::size_t>(max_rows))) {
            std::vector<SqlValue> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                row.push_back(column(stmt, c));
            }
            out.rows.rows.push_back(std::move(row));
            step = sqlite3_step(stmt);
        }
        // SQLITE_ROW here means the limit stopped the reading, which counts as success. After a
        // real error, rows read earlier stay in the outcome while ok remains false.
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            out.error = sqlite3_errmsg(db_);
        } else {
            out.ok = true;
            // Statements that return columns report 0 here, since the connection's change counter
            // would still hold the count of an earlier write.
            out.affected = columns == 0 ? sqlite3_changes64(db_) : 0;
        }
        sqlite3_finalize(stmt);
        return out;
    }

    bool alive() const override { return true; }
    char marker() const override { return '?'; }

private:
    static void bind(sqlite3_stmt* stmt, int index, const SqlValue& value) {
        if (const auto* whole = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(stmt, index, *whole);
        } else if (const auto* real = std::get_if<double>(&value)) {
            sqlite3_bind_double(stmt, index, *real);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound text does not depend
            // on the caller's string. The explicit size keeps any zero bytes inside it.
            sqlite3_bind_text64(stmt, index, text->data(), text->size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        } else {
            sqlite3_bind_null(stmt, index);
        }
    }

    static SqlValue column(sqlite3_stmt* stmt, int c) {
        // Goes by the type of the value in this row, not the declared column type, because SQLite
        // lets the two differ.
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, c);
        case SQLITE_NULL:
            return std::monostate{};
        default: {
            // Text and blobs both end up as strings. The pointer is fetched before the size
            // because fetching may convert the value, and an empty blob yields a null pointer,
            // which becomes "".
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            const int size = sqlite3_column_bytes(stmt, c);
            return bytes == nullptr ? std::string()
                                    : std::string(bytes, static_cast<std::size_t>(size));
        }
        }
    }

    sqlite3* db_;
};

} // namespace

std::unique_ptr<SqlBackend> open_sqlite(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    // Without the create flag a missing file fails to open. NOMUTEX turns off the connection's own
    // locking, so two threads must not use it at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message and must be
        // closed; it is null only when SQLite could not allocate it.
        error = db != nullptr ? sqlite3_errmsg(db) : "sem memória";
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Set before the probe below, so that it too waits for a lock held by another program.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite reads the file only at the first statement: a file that is no database is
    // refused here, as the connection, not later as the first query.
    char* message = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message) !=
        SQLITE_OK) {
        // The message is SQLite's own allocation: it is copied into error, then released with
        // sqlite3_free.
        error = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::make_unique<SqliteBackend>(db);
}

} // namespace qorvex::transports
