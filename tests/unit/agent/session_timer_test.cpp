// The session's timer and its hand-over to the main thread.

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "agent/core/event_loop.h"
#include "agent/core/session/my_timer.h"
#include "agent/core/session/thread_sync.h"

namespace qorvex::agent {
namespace {

using std::chrono::milliseconds;

// Runs the loop until the condition holds, or about five seconds.
template <typename Condition>
bool pump_until(EventLoop& loop, Condition done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        loop.run_once(milliseconds(10));
    }
    return done();
}

TEST(MyTimer, ArmedFromAnotherThreadItFiresOnItsOwnThreadUntilItDisablesItself) {
    EventLoop loop;
    loop.make_current();
    TMyTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    std::atomic<int> fired{0};
    std::thread::id fired_on;
    timer.SetOnTimer([&] {
        fired_on = std::this_thread::get_id();
        ++fired;
        timer.SetEnabled(false);
    });
    std::thread([&] {
        timer.SetInterval(20);
        timer.SetEnabled(true);
    }).join();
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(pump_until(loop, [&] { return fired.load() > 0; }));
    EXPECT_EQ(fired_on, std::this_thread::get_id());
    EXPECT_FALSE(timer.Enabled());
    loop.run_once(milliseconds(60));
    EXPECT_EQ(fired.load(), 1);

    // A zero interval never runs.
    timer.SetInterval(0);
    timer.SetEnabled(true);
    loop.run_once(milliseconds(50));
    EXPECT_EQ(fired.load(), 1);
}

TEST(MyTimer, AThreadWithoutALoopCannotHaveOne) {
    std::thread([] {
        try {
            TMyTimer timer;
            ADD_FAILURE() << "a timer without a loop";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("TMyTimer.UpdateTimer: "), std::string::npos);
        }
    }).join();
}

TEST(Synchronise, BodiesRunOnTheLoopsThreadAndTheirErrorsComeBack) {
    EventLoop loop;
    loop.make_current();
    std::thread::id ran_on;
    p_Sincroniza(loop, [&] { ran_on = std::this_thread::get_id(); }); // on the loop's thread
    EXPECT_EQ(ran_on, std::this_thread::get_id());

    auto worker = std::async(std::launch::async, [&] {
        p_Sincroniza(loop, [&] { ran_on = std::this_thread::get_id(); });
        try {
            p_Sincroniza(loop, [] { throw std::runtime_error("falhou"); });
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string();
    });
    ASSERT_TRUE(pump_until(
        loop, [&] { return worker.wait_for(milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(worker.get(), "falhou");
}

} // namespace
} // namespace qorvex::agent
