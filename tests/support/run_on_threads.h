#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace qorvex::test {

// Starts `threads` threads at once, each calling body(thread, i) for i = 0 .. count - 1, and
// waits for all of them: the shape of every "concurrent writers lose nothing" test.
inline void run_on_threads(int threads, int count, const std::function<void(int, int)>& body) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&body, t, count] {
            for (int i = 0; i < count; ++i) {
                body(t, i);
            }
        });
    }
    for (auto& thread : running) {
        thread.join();
    }
}

} // namespace qorvex::test
