/*
 * Calls the condition before looking at the clock, so even a limit of zero gives it one try.
 */
#include "support/eventually.h"

#include <thread>

namespace qorvex::test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace qorvex::test
