// The PostgreSQL backend over libpq: the connection string in either of libpq's forms, the user
// and password given apart as their own keywords (never written into the string), statements
// with their values sent apart from the text, results read as text and typed by their column.

#include <libpq-fe.h>

#include "shared/text_numbers.h"
#include "transports/database/sql_backend.h"

namespace qorvex::transports {
namespace {

// Type numbers of the columns read as numbers (catalogue pg_type).
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

std::string trimmed_message(const char* message) {
    // A null pointer must not reach the string constructor. The trimming is for libpq's messages,
    // which usually end with a line break.
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

SqlValue typed(const PGresult* result, int row, int column) {
    // Null is asked for first because PQgetvalue gives an empty string for it, which would look
    // like an empty text.
    if (PQgetisnull(result, row, column) != 0) {
        return std::monostate{};
    }
    const std::string text(PQgetvalue(result, row, column),
                           static_cast<std::size_t>(PQgetlength(result, row, column)));
    switch (PQftype(result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        // A number that does not parse falls through to the end and is returned as the text the
        // server sent, so a value is not lost to a failed conversion.
        if (const auto whole = parse_int64(text)) {
            return *whole;
        }
        break;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        if (const auto real = parse_real(text)) {
            return *real;
        }
        break;
    case kBool:
        // The server writes a boolean as "t" or "f" in text form; it is stored as the integer 1 or
        // 0.
        return static_cast<std::int64_t>(text == "t" ? 1 : 0);
    default:
        break;
    }
    return text;
}

// Owns the connection it is given and closes it when destroyed. Copying is ruled out because two
// objects would finish the same connection.
class PostgresBackend : public SqlBackend {
public:
    explicit PostgresBackend(PGconn* conn) : conn_(conn) {}
    ~PostgresBackend() override { PQfinish(conn_); }
    PostgresBackend(const PostgresBackend&) = delete;
    PostgresBackend& operator=(const PostgresBackend&) = delete;

    SqlOutcome run(const std::string& sql, const std::vector<SqlValue>& values,
                   int max_rows) override {
        std::vector<std::string> texts;
        texts.reserve(values.size());
        std::vector<const char*> pointers;
        for (const SqlValue& value : values) {
            texts.push_back(sql_text(value));
        }
        // The pointers are taken in a second pass, once texts has stopped growing, because they
        // point into its strings, which must outlive the call below. A null pointer is how libpq
        // receives SQL NULL; an empty string would be a different value.
        for (std::size_t i = 0; i < values.size(); ++i) {
            pointers.push_back(sql_is_null(values[i]) ? nullptr : texts[i].c_str());
        }
        // The first nullptr leaves the parameter types to the server; the two after the values
        // mean that they are all text, and the 0 asks for the results as text, which typed relies
        // on.
        PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, pointers.data(), nullptr, nullptr, 0);
        SqlOutcome out;
        const ExecStatusType status = PQresultStatus(result);
        // A statement with a RETURNING clause also arrives here, so its rows are filled and
        // affected stays 0.
        if (status == PGRES_TUPLES_OK) {
            const int columns = PQnfields(result);
            for (int c = 0; c < columns; ++c) {
                out.rows.columns.emplace_back(PQfname(result, c));
            }
            int rows = PQntuples(result);
            // The full result has already arrived by now, so the limit saves copying, not
            // transfer: of 500 rows with max_rows 100, 100 are kept, and 0 keeps them all.
            if (max_rows > 0 && rows > max_rows) {
                rows = max_rows;
            }
            for (int r = 0; r < rows; ++r) {
                std::vector<SqlValue> row;
                row.reserve(static_cast<std::size_t>(columns));
                for (int c = 0; c < columns; ++c) {
                    row.push_back(typed(result, r, c));
                }
                out.rows.rows.push_back(std::move(row));
            }
            out.ok = true;
        } else if (status == PGRES_COMMAND_OK) {
            // PQcmdTuples gives "3" for an update of three rows and an empty string for commands
            // without a count, such as CREATE TABLE, which becomes 0.
            out.affected = parse_int64(PQcmdTuples(result)).value_or(0);
            out.ok = true;
        } else {
            // PQexecParams can return null, for instance when memory runs out. PQresultStatus
            // reports that as a fatal error, and the reason is then on the connection, not on a
            // result.
            out.error = trimmed_message(result != nullptr ? PQresultErrorMessage(result)
                                                          : PQerrorMessage(conn_));
            if (out.error.empty()) {
                out.error = trimmed_message(PQerrorMessage(conn_));
            }
        }
        // Names and values were copied into out, so nothing there points into the result. PQclear
        // accepts null.
        PQclear(result);
        return out;
    }

    // Reads the state libpq last recorded and sends nothing, so a lost connection shows after a
    // call has failed on it.
    bool alive() const override { return PQstatus(conn_) == CONNECTION_OK; }
    char marker() const override { return '$'; }

private:
    PGconn* conn_;
};

} // namespace

std::unique_ptr<SqlBackend> open_postgres(const std::string& connection_string,
                                          const std::string& user, const std::string& password,
                                          std::string& error) {
    // Later keywords win over earlier ones and over those of the expanded string: the time
    // limit is only a default, the user and password given apart override the string's.
    std::vector<const char*> keywords = {"connect_timeout", "dbname"};
    std::vector<const char*> values = {"10", connection_string.c_str()};
    // An empty user also leaves the given password unused, so the string's own credentials apply.
    if (!user.empty()) {
        keywords.push_back("user");
        values.push_back(user.c_str());
        keywords.push_back("password");
        values.push_back(password.c_str());
    }
    // The two lists run in parallel and the null entry ends them. The final 1 in the call lets
    // libpq expand dbname as a whole connection string instead of a plain database name.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (conn == nullptr) {
        error = "sem memória";
        return nullptr;
    }
    // A failed attempt still returns an object that has to be finished, and its message is copied
    // first because it belongs to that object.
    if (PQstatus(conn) != CONNECTION_OK) {
        error = trimmed_message(PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<PostgresBackend>(conn);
}

} // namespace qorvex::transports
