#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/event_loop.h"
#include "shared/message_pump.h"

namespace qorvex::agent {
namespace {

using std::chrono::milliseconds;

// Runs the loop until done() or the time limit; false on the limit.
template <typename Done>
bool run_until(EventLoop& loop, Done done, milliseconds limit = milliseconds(5000)) {
    const auto until = EventLoop::Clock::now() + limit;
    while (!done()) {
        if (EventLoop::Clock::now() > until) {
            return false;
        }
        loop.run_once(milliseconds(50));
    }
    return true;
}

TEST(EventLoop, TimersFireByDeadlineAndOnlyWhileEnabled) {
    EventLoop loop;
    std::vector<std::string> fired;
    LoopTimer slow(loop, milliseconds(60), [&] { fired.push_back("slow"); });
    LoopTimer fast(loop, milliseconds(10), [&] { fired.push_back("fast"); });
    LoopTimer off(loop, milliseconds(1), [&] { fired.push_back("off"); });
    slow.set_enabled(true);
    fast.set_enabled(true);
    fast.set_handler([&] {
        fired.push_back("fast");
        fast.set_enabled(false); // a one-shot, as the start timer is
    });
    ASSERT_TRUE(run_until(loop, [&] { return fired.size() >= 2; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"fast", "slow"}));
}

TEST(EventLoop, EnablingOrChangingTheIntervalStartsAFullInterval) {
    EventLoop loop;
    int ticks = 0;
    LoopTimer timer(loop, milliseconds(40), [&] { ++ticks; });
    timer.set_enabled(true);
    std::this_thread::sleep_for(milliseconds(60)); // overdue now...
    timer.set_interval(milliseconds(100000));      // ...but a new interval starts
    loop.run_once(milliseconds(0));
    EXPECT_EQ(ticks, 0);
    timer.set_interval(milliseconds(1));
    ASSERT_TRUE(run_until(loop, [&] { return ticks > 0; }));
}

TEST(EventLoop, PostFromAnotherThreadWakesTheWait) {
    EventLoop loop;
    std::atomic<bool> ran{false};
    std::thread poster([&] {
        std::this_thread::sleep_for(milliseconds(20));
        loop.post([&] { ran = true; });
    });
    const auto start = EventLoop::Clock::now();
    loop.run_once(milliseconds(10000));
    poster.join();
    EXPECT_TRUE(ran.load());
    EXPECT_LT(EventLoop::Clock::now() - start, milliseconds(5000));
}

TEST(EventLoop, HandlersMayPumpAgainThroughTheMessagePump) {
    EventLoop loop;
    loop.make_current();
    install_loop_message_pump();
    std::vector<std::string> order;
    LoopTimer other(loop, milliseconds(1), [&] { order.push_back("other timer"); });
    LoopTimer waiting(loop, milliseconds(1), [&] {
        waiting.set_enabled(false);
        order.push_back("wait begins");
        loop.post([&] { order.push_back("posted task"); });
        // A waiting loop inside a handler, as the stop does while the threads end.
        std::this_thread::sleep_for(milliseconds(5));
        pump_messages();
        order.push_back("wait ends");
    });
    other.set_enabled(true);
    waiting.set_enabled(true);
    std::this_thread::sleep_for(milliseconds(5));
    other.set_interval(milliseconds(1)); // due again shortly, after "waiting"
    ASSERT_TRUE(run_until(loop, [&] { return order.size() >= 4; }));
    set_message_pump(nullptr);
    ASSERT_GE(order.size(), 4U);
    EXPECT_EQ(order[0], "wait begins");
    EXPECT_EQ(order[1], "posted task");
    EXPECT_EQ(order[2], "other timer");
    EXPECT_EQ(order[3], "wait ends");
}

} // namespace
} // namespace qorvex::agent
