#pragma once

// Watching folders for files that have just become complete: closed after being written, or
// moved in whole. Folders are watched themselves, never through a symbolic link, and nothing
// below them; what an event names is still only a name, to be judged by whoever lists the folder.

#include <string>
#include <vector>

namespace qorvex::platform {

struct FolderEvent {
    int watch = -1;   // what add() returned for the folder
    std::string name; // the entry's name inside the folder; empty when the watch is gone
};

class FolderWatcher {
public:
    FolderWatcher();
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // 0, or the errno of the failure to set the watcher up; nothing is watched then.
    int error() const { return error_; }

    // Watches folder; the watch (>= 0), or minus the errno: ENOTDIR for a link or a file, ENOENT
    // for a missing folder, ENOSPC when the user's watches are all taken.
    int add(const std::string& folder);
    void remove(int watch);

    // Waits until events may be read or interrupt() was called; false once interrupted (for
    // good) or on failure.
    bool wait();
    // May be called from any thread.
    void interrupt();
    // The events that have arrived, without waiting. overflowed is set when the kernel dropped
    // some: every folder may then hold complete files nobody was told about. A watch that ended
    // (its folder removed or moved away) comes as an event without a name.
    std::vector<FolderEvent> read(bool& overflowed);

private:
    int fd_ = -1;
    int interrupt_fd_ = -1;
    int error_ = 0;
};

} // namespace qorvex::platform
