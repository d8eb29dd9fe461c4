#pragma once

namespace qorvex::platform {

// Shuts a connected socket down in both directions. A thread blocked reading or writing it
// wakes up with end-of-file or an error; the descriptor itself stays open for its owner to
// close. Safe to call from another thread than the one using the socket.
void shutdown_socket(int fd);

// shutdown_socket for a connection that is being cut, not ended: its close (by its owner, or
// the process's end) resets it, so the peer learns at once. A plain shutdown would leave a peer
// that is still sending facing a zero window until the kernel drops the orphaned socket, a
// minute later.
void cut_socket(int fd);

} // namespace qorvex::platform
