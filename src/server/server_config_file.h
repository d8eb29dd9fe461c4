#pragma once

// The service's configuration file: "key = value" lines, "#" comments and blank lines. Each key
// is the long option of the same name without its dashes ("listen", "cert", "key", "data",
// "purge-days", ...), so the file and the command line go through one set of checks.

#include <string>
#include <vector>

namespace qorvex::server {

// The options the file stands for, in the order written ("--listen", "ADDR:PORT", ...); a
// "listen" line may name several addresses, separated by blanks or commas. False with error
// ("FILE:LINE: ...") when the file cannot be read or a line is not a known key with a value.
// The words of a list of addresses, separated by blanks or commas.
std::vector<std::string> split_addresses(const std::string& value);

bool read_server_config(const std::string& path, std::vector<std::string>& args,
                        std::string& error);

} // namespace qorvex::server
