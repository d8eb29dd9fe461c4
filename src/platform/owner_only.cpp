/*
 * Narrows permissions to the owner and builds private folders. make_private_folder collects the
 * missing levels from the inside out, creates them from the outside in, then passes the final
 * folder to restrict_to_owner, so one that already existed is narrowed too. Both return 0 or an
 * errno value.
 */
#include "platform/owner_only.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qorvex::platform {

int restrict_to_owner(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    const mode_t wanted = info.st_mode & S_IRWXU;
    // Already private, so no chmod is made; otherwise 0644 becomes 0600, and set-id and sticky
    // bits are dropped as well.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        return 0;
    }
    return ::chmod(path.c_str(), wanted) == 0 ? 0 : errno;
}

int make_private_folder(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.empty()) {
        return ENOENT;
    }
    // The missing folders, innermost first.
    std::vector<std::string> missing;
    struct stat info {};
    for (std::string at = folder; !at.empty() && ::stat(at.c_str(), &info) != 0;) {
        if (errno != ENOENT) {
            return errno;
        }
        missing.push_back(at);
        const std::size_t slash = at.find_last_of('/');
        at = slash == std::string::npos || slash == 0 ? std::string() : at.substr(0, slash);
    }
    // With only /a present, /a/b/c gives the list /a/b/c, /a/b; walking it backwards makes each
    // parent first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // mkdir applies the umask, which can only take bits away from 0700.
        if (::mkdir(it->c_str(), S_IRWXU) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    // EEXIST was accepted above, so the name may belong to something other than a folder.
    if (::stat(folder.c_str(), &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    return restrict_to_owner(folder);
}

} // namespace qorvex::platform

namespace qorvex::platform {

bool others_may_write(const std::string& path) {
    struct stat info {};
    // A failed lstat gives false.
    return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace qorvex::platform
