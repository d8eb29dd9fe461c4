#pragma once

// quorvaneld's PostgreSQL metadata store for tests: every call gives a schema of its own in one
// database of the binary's PostgreSQL server, so tests in one process never see each other's
// rows. The password is read from a password file, as an installation should keep it.

#include <string>

namespace qorvex::test {

// A libpq connection string for a new, empty schema (no tables yet: `schema-update` makes
// them).
std::string fresh_store_schema();

// The schema a fresh_store_schema connection string works in.
std::string store_schema(const std::string& database);

// Takes the right to write the tables of a fresh_store_schema schema from its role, or gives it
// back: the database then refuses every change, as a full or failing one would.
void set_store_writable(const std::string& database, bool writable);

// The password of the role fresh_store_schema connects as.
inline constexpr const char* kStorePassword = "quorv-Senha'9\\x";

} // namespace qorvex::test
