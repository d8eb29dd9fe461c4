#pragma once

#include <istream>
#include <string>

namespace qorvex::platform {

// A password typed at the terminal, or the first line of `in` when it is not one (a script
// piping it in). At a terminal the prompt goes to standard error and the typing is not echoed.
// false at the end of input or when the terminal cannot be read.
bool read_secret_line(std::istream& in, const std::string& prompt, std::string& out);

// Whether standard input is a terminal.
bool stdin_is_terminal();

} // namespace qorvex::platform
