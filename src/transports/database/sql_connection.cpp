#include "transports/database/sql_connection.h"

#include <exception>

#include "transports/database/sql_backend.h"
#include "transports/database/sql_parameters.h"

namespace qorvex::transports {

SqlConnection::SqlConnection() = default;
SqlConnection::~SqlConnection() = default;

bool SqlConnection::Open(const std::string& connection_string, const std::string& user,
                         const std::string& password, std::string& error) {
    Close();
    kind_ = database_kind(connection_string);
    try {
        backend_ = kind_ == DatabaseKind::sqlite
                       ? open_sqlite(connection_string, error)
                       : open_postgres(connection_string, user, password, error);
    } catch (const std::exception& failure) {
        error = failure.what();
        backend_.reset();
    }
    return backend_ != nullptr;
}

void SqlConnection::Close() {
    backend_.reset();
}

bool SqlConnection::Connected() const {
    return backend_ != nullptr && backend_->alive();
}

bool SqlConnection::Execute(const std::string& sql, const std::vector<SqlParam>& params,
                            SqlRows* rows, std::int64_t* affected, std::string& error,
                            int max_rows) {
    if (backend_ == nullptr) {
        error = "Conexão com o banco de dados fechada";
        return false;
    }
    try {
        const NumberedStatement statement = number_parameters(sql, params, backend_->marker());
        if (!statement.ok) {
            error = statement.error;
            return false;
        }
        SqlOutcome outcome = backend_->run(statement.sql, statement.values, max_rows);
        if (!outcome.ok) {
            error = outcome.error;
            return false;
        }
        if (rows != nullptr) {
            *rows = std::move(outcome.rows);
        }
        if (affected != nullptr) {
            *affected = outcome.affected;
        }
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

} // namespace qorvex::transports
