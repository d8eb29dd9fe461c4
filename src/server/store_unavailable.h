#pragma once

#include <stdexcept>
#include <string>

namespace qorvex::server {

// The metadata store cannot do the work now for a reason of its own (its server down, out of
// connections, shutting down, full, read-only after a failover), as opposed to an answer about
// the data. Thrown through the store's interface so that no caller can take it for "no such
// user" or "no valid session": a request ends with "service unavailable, try again".
class StoreUnavailable : public std::runtime_error {
public:
    explicit StoreUnavailable(const std::string& reason) : std::runtime_error(reason) {}
};

} // namespace qorvex::server
