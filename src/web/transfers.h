#pragma once

// Transfers in flight, from the progress files the agent keeps in its status root. Only the
// fields a display needs are taken: the file carries whatever the network-service control
// reported, and nothing else of it leaves the program.

#include <cstdint>
#include <string>
#include <vector>

namespace qorvex::web {

struct Transfer {
    std::string direction; // "upload" or "download"
    std::string file;
    std::int64_t size = -1;
    std::int64_t done = -1;
    bool finished = false;
    int result = 0;
    std::int64_t isn = -1;
    std::string context;
    std::string user;
    std::string server; // "ip:port"
    std::string modified;
};

// At most `limit` of them, newest first; a progress file that cannot be read is left out.
std::vector<Transfer> read_transfers(const std::string& status_root, std::size_t limit = 200);

} // namespace qorvex::web
