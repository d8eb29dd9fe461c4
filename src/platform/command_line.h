#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorvex::platform {

// A command line cut into the words a program receives. Quotes and backslashes work as in a
// POSIX shell ('...' keeps everything, "..." keeps everything but \" \\ \$ \` and a
// backslash-newline, a bare backslash keeps the next character and a final one stays as it is),
// but nothing is ever expanded
// and no shell runs: "$(reboot)", "a;b", "*" and "~" reach the program as the text they are.
// Callers fill macros into the words after the split, so a value can never add arguments or
// shell syntax.
struct SplitCommandLine {
    bool ok = false;
    std::vector<std::string> words;
    // When !ok: why, in the users' language, with the 1-based column where the problem starts.
    std::string error;
};

SplitCommandLine split_command_line(std::string_view line);

} // namespace qorvex::platform
