#pragma once

// The text of "/?": what the agent's switches do.

#include <string>
#include <vector>

namespace qorvex::agent {

// The fourteen lines, for the program named `base_name` at `version` ("1.2.3.4").
std::vector<std::string> help_lines(const std::string& base_name, const std::string& version);

// The text of "--help": every switch as it works on Linux, for an operator at a shell.
const char* agent_usage();

// What a bare "qorvex" typed at a shell says before it runs as the service in the foreground.
const char* foreground_service_notice();

} // namespace qorvex::agent
