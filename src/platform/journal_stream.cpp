/*
 * Compares the device and inode named in the environment with those of descriptor 2, so a
 * redirection made since then gives false.
 */
#include "platform/journal_stream.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace qorvex::platform {

bool stderr_is_journal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) {
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // Both numbers must parse; "8" alone gives false.
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) {
        return false;
    }
    struct stat info {};
    if (fstat(2, &info) != 0) {
        return false;
    }
    return info.st_dev == device && info.st_ino == inode;
}

} // namespace qorvex::platform
