#pragma once

// "/C": the general configuration is a program of its own, qorvex-config, beside the agent's
// program file. It gets the agent's arguments and the agent waits for it.

#include <string>
#include <vector>

namespace qorvex::agent {

// The configuration program's exit code; 2 with a message on standard error when it is not
// there or cannot be started.
int run_configuration(const std::vector<std::string>& arguments);

} // namespace qorvex::agent
