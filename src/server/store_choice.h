#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "server/metadata_store.h"

namespace qorvex::server {

// The metadata store the configuration names: a PostgreSQL database when database holds a
// connection string (libpq's keyword or URI form; a password is better kept in a password or
// service file than in the string), else the SQLite file in the data folder. nullptr with error
// set, never showing a password, when it cannot be used.
std::unique_ptr<MetadataStore> open_metadata_store(const std::string& data_dir,
                                                   const std::string& database,
                                                   std::size_t connections, std::string& error);

// Creates or brings up to date the PostgreSQL schema; SQLite keeps its own up to date.
bool update_metadata_schema(const std::string& database, std::string& error);

} // namespace qorvex::server
