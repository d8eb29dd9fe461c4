#pragma once

// The folders a process watches, as the kernel tells them: the inotify watches of all its
// descriptors. A test waits for them before it drops a file meant to wake the agent.

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace qorvex::test {

inline int inotify_watches_of(int pid) {
    namespace fs = std::filesystem;
    int watches = 0;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(proc + "/fd", ec)) {
        if (fs::read_symlink(fd.path(), ec).string() != "anon_inode:inotify") {
            continue;
        }
        std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline(info, line);) {
            watches += line.rfind("inotify wd:", 0) == 0 ? 1 : 0;
        }
    }
    return watches;
}

} // namespace qorvex::test
