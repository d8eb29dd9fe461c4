#pragma once

#include <string>

namespace qorvex::platform {

// The version stamped into a program file of the suite (four numbers joined by "."), or the
// empty text when the file has no stamp or cannot be read. Other programs carry no stamp.
std::string read_version_stamp(const std::string& path);

} // namespace qorvex::platform
