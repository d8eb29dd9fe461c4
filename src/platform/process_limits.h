#pragma once

#include <cstddef>
#include <cstdint>

namespace qorvex::platform {

// Raises the soft limit of open descriptors to the hard one; returns the soft limit now in
// force (0 when it cannot be read).
std::uint64_t raise_open_files_limit();

// Blocks from this size up are always mapped on their own and given back when freed. The C
// library otherwise raises that size after the first large block is freed, and keeps each
// thread's later ones (a 16 MiB password derivation on every worker of a server) for good.
void map_large_blocks(std::size_t from_bytes);

// A write to a socket the peer has closed reports an error instead of ending the process.
void ignore_broken_pipe();

} // namespace qorvex::platform
