#pragma once

#include <string>

namespace qorvex::platform {

// Takes every permission of the group and of other users away from an existing file, so a file
// that now holds secrets but was created earlier with wider access becomes the owner's alone.
// 0, or the errno of the failure (ENOENT when the file is missing).
int restrict_to_owner(const std::string& path);

} // namespace qorvex::platform
