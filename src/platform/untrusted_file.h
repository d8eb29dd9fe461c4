#pragma once

// Files on folders that other users may write (sending, receiving, request and command folders).
// A name there may be a symbolic link to something the agent may read and they may not, or be
// swapped for one between the listing and the open; and a link planted under the name of a file
// being received would have the agent write wherever it leads. So such a file is opened without
// following a link in its last component and judged on the open descriptor: a regular file, and
// the very file (inode and device) that the caller looked at before.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_identity.h"

namespace qorvex::platform {

enum class UntrustedStatus {
    ok,
    missing,
    link,        // a symbolic link: never followed
    not_regular, // a folder, device, pipe, socket
    replaced,    // not the file the caller saw before (another inode or device)
    failed,      // could not be opened or read: error_code tells why
};

// The identity of the entry path itself, a symbolic link not followed: ok, missing, link,
// not_regular or failed (error_code set).
UntrustedStatus entry_identity(const std::string& path, FileIdentity& identity,
                               int* error_code = nullptr);

// True when the entry path itself (a link not followed) belongs to the effective user.
bool owned_by_this_user(const std::string& path);

// A regular file opened for reading by open_untrusted. Reads go on from where the last one ended.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // What the descriptor was when it was opened.
    const FileIdentity& identity() const { return identity_; }
    // Up to size bytes; 0 at the end, -1 on a read error.
    std::int64_t read(char* data, std::size_t size);
    // Back to the first byte. False on failure.
    bool rewind();
    // The descriptor as a stdio stream (the caller closes it); this object is closed then.
    // nullptr on failure.
    std::FILE* release_as_stream();
    void close();

private:
    friend UntrustedStatus open_untrusted(const std::string&, ReadOnlyFile&, const FileIdentity*,
                                          int*);
    int fd_ = -1;
    FileIdentity identity_;
};

// Opens path for reading when its last component is no link and the descriptor is a regular
// file; with expected, only when it is also that same file (inode and device). file is left
// closed otherwise.
UntrustedStatus open_untrusted(const std::string& path, ReadOnlyFile& file,
                               const FileIdentity* expected = nullptr, int* error_code = nullptr);

enum class WriteMode {
    create_new,    // the name must be free (O_EXCL: a link there counts as taken)
    replace,       // an existing regular file of that name is emptied, else it is made
    keep_contents, // an existing regular file is kept as it is, for the caller to write on (resume)
};

// Opens path for writing, never through a symbolic link or into anything but a regular file with
// a single name. nullptr with status (and error_code) set on refusal or failure. New files take
// mode 0666 less the umask, as fopen's.
std::FILE* open_for_writing_no_follow(const std::string& path, WriteMode mode,
                                      UntrustedStatus& status, int* error_code = nullptr);

} // namespace qorvex::platform
