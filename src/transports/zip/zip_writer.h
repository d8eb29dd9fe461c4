#pragma once

// Packing files into one ZIP archive, as the error mail sends its collected logs.

#include <string>
#include <vector>

namespace qorvex::transports {

// Writes a new archive (replacing one of that name) holding every file under its own name only,
// without its folder. Empty on success; otherwise the reason, and no archive is left behind.
// Two files with the same name cannot both be stored: the second is refused as an error.
std::string write_zip(const std::string& archive, const std::vector<std::string>& files);

} // namespace qorvex::transports
