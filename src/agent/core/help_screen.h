#pragma once

// The text of "/?": what the agent's switches do.

#include <string>
#include <vector>

namespace qorvex::agent {

// The fourteen lines, for the program named `base_name` at `version` ("1.2.3.4").
std::vector<std::string> help_lines(const std::string& base_name, const std::string& version);

} // namespace qorvex::agent
