/*
 * One atomic flag; the release store and acquire load let a reader that sees it set also see
 * earlier writes.
 */
#include "shared/app_terminating.h"

#include <atomic>

namespace qorvex {
namespace {
std::atomic<bool> g_terminating{false};
} // namespace

bool application_terminating() {
    return g_terminating.load(std::memory_order_acquire);
}

void set_application_terminating(bool terminating) {
    g_terminating.store(terminating, std::memory_order_release);
}

} // namespace qorvex
