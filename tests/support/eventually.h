#pragma once

#include <chrono>
#include <functional>

namespace qorvex::test {

// Polls the condition every 100 ms until it holds; false when it still does not at the limit.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

} // namespace qorvex::test
