#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qorvex::server {

// "quorvaneld admin --data DIR COMMAND ARGS...": account, template and file administration on
// the store, beside a running server or without one. Passwords are read from the first line of
// standard input, never from the command line. Returns the exit code: 0, 1 for a refusal
// (with its result code on err), 2 for a usage error.
int run_admin(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err);

} // namespace qorvex::server
