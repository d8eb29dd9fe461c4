#pragma once

namespace qorvex::platform {

enum class SocketWait { ready, timed_out, failed };

// Waits until fd can be read (or written) without blocking, at most timeout_ms (0: only
// looks). A hang-up or socket error counts as ready: the next read or write reports it.
SocketWait wait_socket(int fd, bool for_write, int timeout_ms);

enum class IdleSocket { quiet, closed, pending };

// What a connection that nobody is using has to say, without waiting and without taking
// anything from it: nothing (quiet), its end or an error (closed), or bytes nobody asked for yet
// (pending).
IdleSocket idle_socket(int fd);

} // namespace qorvex::platform
