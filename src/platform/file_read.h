#pragma once

#include <string>

namespace qorvex::platform {

// Reads the whole file into contents. 0, or the errno of the failure: ENOENT tells a missing file
// from one that exists but cannot be read.
int read_whole_file(const std::string& path, std::string& contents);

} // namespace qorvex::platform
