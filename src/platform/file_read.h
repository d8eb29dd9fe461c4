#pragma once

#include <cstddef>
#include <string>

namespace qorvex::platform {

// Reads the whole file into contents. 0, or the errno of the failure: ENOENT tells a missing file
// from one that exists but cannot be read.
int read_whole_file(const std::string& path, std::string& contents);

// Reads a regular file of at most `limit` bytes, for files another user may have put in place:
// the open never waits (a FIFO or a device is refused with ENODEV before any read) and never
// reads more than the limit (EFBIG for a larger file, a growing one included). 0, or the errno.
int read_regular_file(const std::string& path, std::size_t limit, std::string& contents);

} // namespace qorvex::platform
