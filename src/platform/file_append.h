#pragma once

#include <string>
#include <string_view>

namespace qorvex::platform {

// Whether an append waits for the disk before it returns.
enum class AppendFlush { none, to_disk };

// Appends data to path with a single write() on a descriptor opened with O_APPEND, creating the
// file with new_file_mode (less the umask) when it is missing. The kernel places each such write at
// the end of the file as one piece, so lines of concurrent writers, threads or processes, never
// interleave or overwrite each other. A write the disk cuts short (full) is taken back, so the file
// never ends in a torn piece that the next append would glue onto. With AppendFlush::to_disk the
// data is on the disk (fdatasync) when 0 is returned. 0, or the errno of the failing step.
int append_to_file(const std::string& path, std::string_view data, unsigned new_file_mode,
                   AppendFlush flush = AppendFlush::none);

} // namespace qorvex::platform
