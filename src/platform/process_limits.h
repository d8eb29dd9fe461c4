#pragma once

#include <cstdint>

namespace qorvex::platform {

// Raises the soft limit of open descriptors to the hard one; returns the soft limit now in
// force (0 when it cannot be read).
std::uint64_t raise_open_files_limit();

// A write to a socket the peer has closed reports an error instead of ending the process.
void ignore_broken_pipe();

} // namespace qorvex::platform
