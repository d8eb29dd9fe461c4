/*
 * Holds one SQL statement with its parameters and, after Open(), its rows in memory with a current
 * position. Callers set values through ParamByName, then use Open() for rows or ExecSQL() for an
 * affected count; both report failure by returning false with a text, while field access throws.
 */
#include "agent/sessions/custom_sql_query.h"

#include <stdexcept>

#include "shared/text_case.h"

namespace qorvex::agent {

transports::SqlValue& TCustomSqlQuery::ParamByName(const std::string& name) {
    for (transports::SqlParam& param : Params) {
        if (equals_ignore_case(param.name, name)) {
            return param.value;
        }
    }
    // An unknown name is added rather than refused, so a misspelt one becomes an extra parameter.
    Params.push_back({name, transports::SqlValue{}});
    return Params.back().value;
}

bool TCustomSqlQuery::Open(std::string& error) {
    // Done before the connection check, so a failed reopening never leaves the query active on its
    // earlier rows.
    Close();
    if (DataBaseName == nullptr) {
        error = "Consulta sem conexão com banco de dados";
        return false;
    }
    if (!DataBaseName->Execute(SQL, Params, &rows_, nullptr, error, MaxRecords)) {
        return false;
    }
    active_ = true;
    return true;
}

bool TCustomSqlQuery::ExecSQL(std::string& error) {
    // Reset first, so a failed statement cannot show the previous one's count.
    affected_ = 0;
    if (DataBaseName == nullptr) {
        error = "Consulta sem conexão com banco de dados";
        return false;
    }
    return DataBaseName->Execute(SQL, Params, nullptr, &affected_, error);
}

void TCustomSqlQuery::Close() noexcept {
    rows_ = {};
    row_ = 0;
    active_ = false;
}

const transports::SqlValue& TCustomSqlQuery::FieldByName(const std::string& name) const {
    const int column = rows_.column(name);
    // The Eof() test also guards the row index below; an unknown column and a missing row raise
    // the same exception.
    if (column < 0 || Eof()) {
        throw std::out_of_range("Campo não encontrado: " + name);
    }
    return rows_.rows[row_][static_cast<std::size_t>(column)];
}

std::string TCustomSqlQuery::AsString(const std::string& name) const {
    return transports::sql_text(FieldByName(name));
}

std::int64_t TCustomSqlQuery::AsInteger(const std::string& name) const {
    // A value without an integer form reads as 0, indistinguishable from a stored 0.
    return transports::sql_integer(FieldByName(name)).value_or(0);
}

} // namespace qorvex::agent
