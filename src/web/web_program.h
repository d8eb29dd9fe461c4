#pragma once

// orbel-web's command line: serving the console, and managing its accounts.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace qorvex::web {

std::string web_usage();

// "user add NAME --role ROLE", "user remove NAME", "user list", each with [--config FILE]
// [--accounts FILE]. Exit status 0 done, 1 refused, 2 usage.
int run_user_command(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                     std::ostream& err);

// Serves until SIGTERM or SIGINT. Exit status 0 after a stop, 1 when it cannot start, 2 usage.
int run_web_server(const std::vector<std::string>& arguments, std::ostream& err);

} // namespace qorvex::web
