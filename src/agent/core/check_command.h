#pragma once

// "qorvex --check": the check of the configuration (config/config_check.h) for an operator at a
// shell or a monitoring script. Exit status: 0 nothing found, 1 findings, 2 the switches or the
// data folder could not be used.

#include <ostream>
#include <string>
#include <vector>

namespace qorvex::agent {

// Whether the arguments ask for the check.
bool wants_check(const std::vector<std::string>& arguments);

// Runs the check: "--check [--json] [DATA_FOLDER]"; without a folder, the one the start-up rules
// choose. One line per finding on out, or a JSON array with --json; errors on err.
int run_check_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err);

} // namespace qorvex::agent
