#pragma once

#include <string>

namespace qorvex::platform {

// Whether some process holds the regular file path open for writing right now, as far as this
// process can tell. Asked first through a read lease, which the kernel refuses while any
// descriptor has the file open for writing; where no lease may be taken (a file of another
// owner, a file system without leases), the open descriptors of the processes this one may
// inspect are looked at instead, so a writer of another user can go unseen there. False when the
// file cannot be opened for reading.
bool open_for_writing(const std::string& path);

} // namespace qorvex::platform
