#pragma once

namespace qorvex::platform {

// Shuts a connected socket down in both directions. A thread blocked reading or writing it
// wakes up with end-of-file or an error; the descriptor itself stays open for its owner to
// close. Safe to call from another thread than the one using the socket.
void shutdown_socket(int fd);

} // namespace qorvex::platform
