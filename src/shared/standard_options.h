#pragma once

// "--help" and "--version", which every program of the suite answers the same way, before and
// apart from its own switches (the agent's "/?" keeps its designed screen).

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

enum class StandardOption { none, help, version };

// "--help" or "--version" as a whole argument, wherever it stands; the first one wins.
StandardOption standard_option(const std::vector<std::string>& arguments);

// Answers the option the arguments ask for on `out`: `usage` for "--help", the program's name
// and the suite's version for "--version". False, with nothing written, when they ask for none.
bool answer_standard_option(const std::vector<std::string>& arguments, std::string_view program,
                            std::string_view usage, std::ostream& out);

} // namespace qorvex
