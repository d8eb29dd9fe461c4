#pragma once

#include <string>
#include <string_view>

namespace qorvex::platform {

// Appends data to path with a single write() on a descriptor opened with O_APPEND, creating the
// file with new_file_mode (less the umask) when it is missing. The kernel places each such write at
// the end of the file as one piece, so lines of concurrent writers, threads or processes, never
// interleave or overwrite each other. 0, or the errno of the failing step.
int append_to_file(const std::string& path, std::string_view data, unsigned new_file_mode);

} // namespace qorvex::platform
