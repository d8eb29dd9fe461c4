/*
 * Builds a private program folder for each test and drives the agent from it. The constructor
 * places the program and its ini, start fills the child process, and the destructor ends that
 * child if it still runs. The tick helpers work on the monitoring file, so a tick should be aged
 * only after the agent has ended, or its next signal overwrites it.
 */
#include "agent_process.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "shared/ini.h"
#include "shared/text_numbers.h"

namespace qorvex::test {

namespace fs = std::filesystem;

AgentProcess::AgentProcess() {
    fs::create_directories(dir_.path() / "bin");
    program_ = dir_.file("bin/qorvex");
    const fs::path built = fs::path(QORVEX_BIN_DIR) / "qorvex";
    std::error_code error;
    fs::create_hard_link(built, program_, error);
    if (error) {
        // A hard link cannot cross file systems. The copy reuses the error variable, so the check
        // below judges the last attempt.
        fs::copy_file(built, program_, error);
    }
    EXPECT_FALSE(error) << error.message();
    set_data_folder(dir_.file("data"));
}

AgentProcess::~AgentProcess() {
    if (child_.running()) {
        child_.terminate();
    }
}

void AgentProcess::set_data_folder(const std::string& folder) {
    data_ = folder + "/";
    f_GravaIni(dir_.file("bin/Quorvanel.ini"), "Paths", "Data", folder);
}

void AgentProcess::start(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program_};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(platform::start_process(words, {}, child_), 0);
}

platform::CapturedRun run_for_errors(const std::vector<std::string>& words) {
    // The first word becomes $0 and the rest $@, so the shell does not split them again. Standard
    // error must join the captured output before standard output is discarded.
    std::vector<std::string> shell{"/bin/sh", "-c", "\"$0\" \"$@\" 2>&1 >/dev/null"};
    shell.insert(shell.end(), words.begin(), words.end());
    return platform::run_capture(shell, std::chrono::seconds(30));
}

std::uint64_t AgentProcess::last_tick() const {
    const auto tick = parse_int64(f_LerIni(monitor(), "Monitor", "GetTickCount", ""));
    return tick && *tick > 0 ? static_cast<std::uint64_t>(*tick) : 0;
}

void AgentProcess::age_last_tick(std::uint64_t ms) const {
    const std::uint64_t last = last_tick();
    // The subtraction is unsigned and would wrap. Equality is refused too, since a 0 reads as no
    // tick: 20000 aged by 16000 leaves 4000.
    ASSERT_GT(last, ms);
    f_GravaIni(monitor(), "Monitor", "GetTickCount", std::to_string(last - ms));
}

} // namespace qorvex::test
