#pragma once

// How session code waits and hands work to the main thread.

#include <chrono>
#include <functional>

#include "agent/core/event_loop.h"

namespace qorvex::agent {

// Runs body on the loop's thread and waits for it to end; on that thread it runs at once. What the
// body throws is thrown here; a loop that ends without running it gives std::future_error.
void p_Sincroniza(EventLoop& loop, const std::function<void()>& body);

// One turn of the calling thread's loop: what is due runs, otherwise it waits up to `limit` for
// something to come. A thread without a loop just sleeps.
void p_ProcessaMensagens(std::chrono::milliseconds limit);

} // namespace qorvex::agent
