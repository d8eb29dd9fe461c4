#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "server/server_options.h"

namespace qorvex::server {

// "quorvaneld admin [--data DIR] [--database CONNINFO] COMMAND ARGS...": account, template and
// file administration on the store, beside a running server or without one; the store is the
// one default_config names unless the command line names one. Passwords are read from the first
// line of standard input, never from the command line. Returns the exit code: 0, 1 for a refusal
// (with its result code and meaning on err) or a store that cannot be used, 2 for a usage error.
int run_admin(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const std::string& default_config = kDefaultServerConfig);

} // namespace qorvex::server
