/*
 * Clears the group and other permission bits, calling chmod only when one is set: 0644 becomes
 * 0600, 0700 stays untouched.
 */
#include "platform/owner_only.h"

#include <cerrno>
#include <sys/stat.h>

namespace qorvex::platform {

int restrict_to_owner(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    const mode_t wanted = info.st_mode & S_IRWXU;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        return 0;
    }
    return ::chmod(path.c_str(), wanted) == 0 ? 0 : errno;
}

} // namespace qorvex::platform
