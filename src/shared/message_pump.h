#pragma once

namespace qorvex {

// The process's message pump: what a waiting loop calls between its checks so the calling
// thread's pending events and timers still run while it waits. The program that owns the event
// loop installs it at start-up; until then (and in programs without an event loop) pumping does
// nothing. The hook runs on the waiting thread and must find that thread's own queue.
using MessagePumpHook = void (*)();

void set_message_pump(MessagePumpHook hook);
void pump_messages();

} // namespace qorvex
