#pragma once

// The order of system calls, for behaviour that leaves no trace a test can read afterwards (a
// flush before a rename): one test of this binary runs again in a child under strace.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qorvex::test {

bool strace_installed();

struct TracedRun {
    int status = -1; // std::system's; 0 when the test passed in the child
    std::vector<std::string> lines;
};

// Runs this binary with only `test` selected, with the variables added to its environment, and
// records `calls` ("fsync,rename,...") of it and its threads, descriptors shown with their paths.
TracedRun run_traced(const std::string& test, const std::string& calls,
                     const std::vector<std::pair<std::string, std::string>>& environment);

// The first line at or after `from` holding every one of `parts`; npos when none does.
std::size_t find_line(const std::vector<std::string>& lines, std::size_t from,
                      const std::vector<std::string>& parts);

} // namespace qorvex::test
