/*
 * Opens the database a string names and runs statements on it through a backend, hiding which
 * database is behind it. Opening resolves a data-link file first, then picks the backend from the
 * resulting text. Executing turns named parameters into numbered ones with the backend's marker,
 * then hands text and values over separately. Open must succeed before Execute can do anything.
 */
#include "transports/database/sql_connection.h"

#include <exception>

#include "transports/database/data_link.h"
#include "transports/database/sql_backend.h"
#include "transports/database/sql_parameters.h"

namespace qorvex::transports {

// Defined here, where SqlBackend is a complete type, as unique_ptr needs to destroy it; the header
// just declares it.
SqlConnection::SqlConnection() = default;
SqlConnection::~SqlConnection() = default;

bool SqlConnection::Open(const std::string& connection_string, const std::string& user,
                         const std::string& password, std::string& error) {
    // The old connection goes first, so a failed Open leaves none open.
    Close();
    std::string text = connection_string;
    if (f_EhArquivoDataLink(text)) {
        std::string held;
        if (!f_LeArquivoDataLink(text, held, error)) {
            return false;
        }
        // The places of the string in the file are filled here: the caller filled only those of
        // "FILE NAME=...", which has none.
        text = f_PreencheCadeiaConexao(held, user, password);
    }
    // Decided after the file is read, since "FILE NAME=" itself would count as an SQLite path.
    kind_ = database_kind(text);
    try {
        backend_ = kind_ == DatabaseKind::sqlite ? open_sqlite(text, error)
                                                 : open_postgres(text, user, password, error);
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
            // The backend stays open after a failed statement; Connected tells whether the
            // connection survived.
            error = outcome.error;
            return false;
        }
        // Both outputs are optional, and they are written on success alone, so a failure leaves
        // the caller's values as they were.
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
