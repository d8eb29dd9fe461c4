#pragma once

// The connection string of a database: which database it names, filling in the user and the
// password it leaves places for, and a form of it fit for a log.
//
// A string that begins "postgresql://" or "postgres://", or one made of keyword=value pairs
// ("host=db1 dbname=uploads user=[UserId]"), names a PostgreSQL database (libpq's own forms).
// Anything else is the path of an SQLite database file (a "file:" URI included).

#include <string>
#include <string_view>

namespace qorvex::transports {

enum class DatabaseKind { sqlite, postgres };

DatabaseKind database_kind(std::string_view connection_string);

// Every "[UserId]" and "[Password]" (letter case ignored) replaced by the user and the password,
// each written so that it stays one value whatever it holds: quoted and escaped in a keyword
// string (only escaped where the place is already between quotes), percent-encoded in a URI, as
// it is in a file path.
std::string f_PreencheCadeiaConexao(std::string_view connection_string, std::string_view user,
                                    std::string_view password);

// The string as a log may show it: the user filled in, the password's place and any password
// the string holds itself (a "password" keyword, a URI's "user:password@" or "password="
// parameter) replaced by "****".
std::string f_CadeiaConexaoParaLog(std::string_view connection_string, std::string_view user);

// True for a plain SQL identifier: an ASCII letter or "_" followed by letters, digits and "_",
// at most 63 characters. Nothing else may be written into a statement's text as a name.
bool f_IdentificadorSqlValido(std::string_view name);

} // namespace qorvex::transports
