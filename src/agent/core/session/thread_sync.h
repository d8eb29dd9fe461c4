#pragma once

// How session code waits and hands work to the main thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "agent/core/event_loop.h"

namespace qorvex::agent {

// Runs body on the loop's thread and waits for it to end; on that thread it runs at once. What the
// body throws is thrown here; a loop that ends without running it gives std::future_error.
//
// Bodies run one after another. A body waits by pumping the loop, so another body could start
// inside that wait and hold the first one up until it ends; a body posted while one runs is
// therefore kept until the running one ends, unless it belongs to the same family: the work of an
// activation (its session, task and file bodies) shares one family, because the activation's body
// waits for its own task and file threads and must let their bodies in. A null family shares
// with nobody.
void p_Sincroniza(EventLoop& loop, const std::function<void()>& body, const void* family = nullptr);

// One turn of the calling thread's loop: what is due runs, otherwise it waits up to `limit` for
// something to come. A thread without a loop just sleeps.
void p_ProcessaMensagens(std::chrono::milliseconds limit);

// Waits for a thread to end and joins it. Its body may be waiting for the calling thread's loop
// (a synchronised body, or one that waits for such a body), which a plain join would block for
// ever: the calling thread's loop is pumped until `ended` says the body is done.
void p_EsperaThread(std::thread& thread, const std::atomic<bool>& ended);

// True on a loop's thread while a synchronised body is on its stack: whatever runs now runs inside
// that body's wait, and must not itself wait for session threads to end.
bool f_CorpoSincronizadoEmCurso();

} // namespace qorvex::agent
