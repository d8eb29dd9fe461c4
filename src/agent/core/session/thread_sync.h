#pragma once

// How session code waits and hands work to the main thread.

#include <chrono>
#include <functional>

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

} // namespace qorvex::agent
