#pragma once

#include <string>

namespace qorvex::platform {

// Takes every permission of the group and of other users away from an existing file, so a file
// that now holds secrets but was created earlier with wider access becomes the owner's alone.
// 0, or the errno of the failure (ENOENT when the file is missing).
int restrict_to_owner(const std::string& path);

// Makes the folder path with the folders above it that are missing, each one created with access
// for its owner alone (0700, whatever the umask), and narrows path itself when it was there
// already. 0, or the errno of the failure.
int make_private_folder(const std::string& path);

} // namespace qorvex::platform

namespace qorvex::platform {

// True when the entry path itself (a link not followed) may be written by its group or by other
// users: what it holds could then come from anyone.
bool others_may_write(const std::string& path);

} // namespace qorvex::platform
