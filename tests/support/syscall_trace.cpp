/*
 * Reruns the current test binary under strace through the shell, loads the recorded calls as lines
 * and searches them in order.
 */
#include "support/syscall_trace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace qorvex::test {

namespace fs = std::filesystem;

bool strace_installed() {
    return std::system("command -v strace >/dev/null 2>&1") == 0;
}

TracedRun run_traced(const std::string& test, const std::string& calls,
                     const std::vector<std::pair<std::string, std::string>>& environment) {
    const TempDir dir;
    const std::string record = dir.file("trace.txt");
    std::string command;
    for (const auto& [name, value] : environment) {
        // Values sit inside single quotes, so they must not contain one.
        command += name + "='" + value + "' ";
    }
    // LeakSanitizer cannot run under ptrace; the child's leaks are the other tests' business.
    command += "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -y -o '" + record +
               "' -e trace=" + calls + " '" + fs::read_symlink("/proc/self/exe").string() +
               "' --gtest_filter=" + test + " >/dev/null 2>&1";
    TracedRun run;
    // The executable's path was resolved above, in this process, because /proc/self would mean
    // another one in the child.
    run.status = std::system(command.c_str());
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        run.lines.push_back(line);
    }
    return run;
}

std::size_t find_line(const std::vector<std::string>& lines, std::size_t from,
                      const std::vector<std::string>& parts) {
    // To check an order, search again from the last match plus one, but test for npos first: npos
    // + 1 wraps to 0 and restarts at the top.
    for (std::size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const auto& part : parts) {
            all = all && lines[i].find(part) != std::string::npos;
        }
        if (all) {
            return i;
        }
    }
    return std::string::npos;
}

} // namespace qorvex::test
