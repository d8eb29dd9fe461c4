#pragma once

// Reading a file that holds settings nobody else may change (keys, for example): it must be a
// regular file owned by the running user or by root, and neither its group nor other users may
// write it. The checks are made on the open file, so the file cannot be swapped between the
// check and the read.

#include <cstddef>
#include <string>

namespace qorvex::platform {

enum class ProtectedFileStatus {
    ok,
    missing,
    unreadable,    // could not be opened or read: error_code tells why
    not_regular,   // a folder, device, pipe...
    foreign_owner, // owned by someone other than the running user and root
    writable_by_others,
    too_large,
    folder_foreign_owner, // the same two faults of the folder that holds the file
    folder_writable_by_others,
};

struct ProtectedFile {
    ProtectedFileStatus status = ProtectedFileStatus::unreadable;
    std::string contents; // only with ok
    int error_code = 0;   // errno of the failing call, with unreadable
};

// Reads the whole file when it passes the checks and is at most max_size bytes.
ProtectedFile read_protected_file(const std::string& path, std::size_t max_size);

// The kind, owner and write-bit checks alone, on a descriptor the caller opened (for files that
// are used otherwise than read, such as a plug-in to be loaded). ok or the reason; error_code is
// the errno with unreadable.
ProtectedFileStatus check_protected_descriptor(int fd, int& error_code);

// The same rule for a folder: one owned by the running user or by root that neither its group nor
// other users may write (a sticky folder such as /tmp included: others may still add names to
// it). ok, missing, not_regular (not a folder), foreign_owner, writable_by_others or unreadable.
ProtectedFileStatus check_protected_folder(const std::string& path, int& error_code);

// A file whose content decides what is run or where things are written, checked without being
// read: the folder that holds it (and, when the name is a link, the folder of its target), then
// the file itself. The folder's faults come back as folder_*; missing when the folder passed and
// the file does not exist, so a missing file that nobody else could have put there can be told
// from one that somebody could.
ProtectedFileStatus check_protected_path(const std::string& path, int& error_code);

} // namespace qorvex::platform
