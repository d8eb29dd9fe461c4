#include "shared/message_pump.h"

#include <atomic>

namespace qorvex {
namespace {
std::atomic<MessagePumpHook> g_pump{nullptr};
} // namespace

void set_message_pump(MessagePumpHook hook) {
    g_pump.store(hook, std::memory_order_release);
}

void pump_messages() {
    // A plain function pointer read without a lock: the hook may re-enter a waiting loop that
    // pumps again.
    if (const MessagePumpHook hook = g_pump.load(std::memory_order_acquire)) {
        hook();
    }
}

} // namespace qorvex
