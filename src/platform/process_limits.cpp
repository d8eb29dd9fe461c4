/*
 * Changes process-wide settings through the C library, each function working on its own.
 */
#include "platform/process_limits.h"

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

namespace qorvex::platform {

std::uint64_t raise_open_files_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // The soft limit may go up to the hard one without privileges; if the call fails, the
        // limit read at first stays in force and is returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX
                                           : static_cast<std::uint64_t>(limit.rlim_cur);
}

void map_large_blocks(std::size_t from_bytes) {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(from_bytes));
}

void ignore_broken_pipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace qorvex::platform
