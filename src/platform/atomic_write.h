#pragma once

#include <string>
#include <string_view>

namespace qorvex::platform {

// Both routines write a temporary file in the target's folder, flush it to the disk and rename it
// over the target, then flush the folder. A reader, another process or a crash at any moment
// therefore finds either the whole old file or the whole new one, never a mix or a half.
// A target that is a symbolic link keeps the link: the file it points to is replaced.

// Whether the replacement waits for the disk. Without the flushes a reader still finds the whole
// old or the whole new file; only a crash of the machine may then leave the old text or, on some
// file systems, an empty file. That suits files only the panels read, whose every value is
// written again within seconds (transfer progress, status), and saves the two disk waits of each
// write.
enum class Flush { to_disk, rename_only };

// Replaces path's contents. An existing target keeps its permission bits (and, where the process
// may, its owner); a new one is created with new_file_mode less the process's umask (0600 for
// files holding secrets). 0, or the errno of the first failing step.
int replace_file_contents(const std::string& path, std::string_view contents,
                          unsigned new_file_mode, Flush flush = Flush::to_disk);

// Copies from over to, overwriting an existing target. The copy takes the source's permission bits
// (less the umask) and modification time. 0, or the errno of the first failing step.
int copy_file_replacing(const std::string& from, const std::string& to);

} // namespace qorvex::platform
