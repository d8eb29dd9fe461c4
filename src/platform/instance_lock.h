#pragma once

// One running process per lock file: an flock held on the file for the life of the process (the
// system drops it when the process ends, however it ends), with a line about the holder written
// into it for whoever is refused.

#include <string>

namespace qorvex::platform {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting and writes "processo <id>, " + `holder` into the file. 0 when
    // taken; EWOULDBLOCK when another process holds it, with that holder's line in `other_holder`;
    // any other errno when the file could not be opened (a link or not a regular file is refused:
    // ELOOP, EINVAL).
    int try_lock(const std::string& file, const std::string& holder, std::string& other_holder);
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace qorvex::platform
