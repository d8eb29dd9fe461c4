#pragma once

#include <string>

namespace qorvex::platform {

// Flushes a file's data and metadata to the disk (fsync). False when it cannot be opened or
// flushed.
bool sync_file(const std::string& path);

// Flushes a folder's entries, so a rename or a new name inside it survives a crash. True also
// where the file system refuses to flush folders at all; false on a real failure (EIO, ENOSPC).
bool sync_folder(const std::string& path);

// Renames from to to only when to does not exist yet, atomically (renameat2 with
// RENAME_NOREPLACE; where the file system lacks it, a hard link and an unlink). False with
// exists set when to is taken, false with exists clear on any other failure.
bool rename_no_replace(const std::string& from, const std::string& to, bool& exists);

} // namespace qorvex::platform
