#include "platform/durable_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qorvex::platform {

namespace {

// refused_ok: some file systems (network shares among them) refuse fsync on a folder, with no
// way to flush its entries; counting that as a failure would stop every reception into them.
bool sync_path(const std::string& path, int flags, bool refused_ok) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0 || (refused_ok && (errno == EINVAL || errno == EOPNOTSUPP));
    ::close(fd);
    return ok;
}

} // namespace

bool sync_file(const std::string& path) {
    return sync_path(path, O_RDONLY, false);
}

bool sync_folder(const std::string& path) {
    return sync_path(path, O_RDONLY | O_DIRECTORY, true);
}

bool rename_no_replace(const std::string& from, const std::string& to, bool& exists) {
    exists = false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        exists = true;
        return false;
    }
    // EINVAL and ENOSYS can mean that the flag or the call is not supported here; other errors are
    // final and skip the fallback.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // link refuses a taken name with EEXIST, so this path overwrites nothing either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        exists = errno == EEXIST;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

} // namespace qorvex::platform
