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

// A body that waits by pumping the loop (as a transfer does) while another activation's body is
// posted: the other body starts only once the first has ended. A body of the waiting body's own
// family (its task or file threads) runs inside the wait, or the activation could never end.
TEST(Synchronise, ABodyOfAnotherFamilyWaitsForTheRunningOneAndItsOwnFamilyRunsInside) {
    EventLoop loop;
    loop.make_current();
    int first_family = 0;
    int second_family = 0;
    std::atomic<bool> first_running{false};
    std::atomic<bool> other_started_inside{false};
    std::atomic<bool> own_ran_inside{false};
    std::atomic<bool> other_ran{false};

    std::future<void> other;
    std::future<void> own;
    auto first = std::async(std::launch::async, [&] {
        p_Sincroniza(
            loop,
            [&] {
                first_running = true;
                other = std::async(std::launch::async, [&] {
                    p_Sincroniza(
                        loop,
                        [&] {
                            other_started_inside = first_running.load();
                            other_ran = true;
                        },
                        &second_family);
                });
                own = std::async(std::launch::async, [&] {
                    p_Sincroniza(
                        loop, [&] { own_ran_inside = first_running.load(); }, &first_family);
                });
                // The transfer's wait: pumps the loop for a while.
                const auto until = std::chrono::steady_clock::now() + milliseconds(300);
                while (std::chrono::steady_clock::now() < until) {
                    loop.run_once(milliseconds(10));
                }
                first_running = false;
            },
            &first_family);
    });
    ASSERT_TRUE(pump_until(loop, [&] {
        return first.wait_for(milliseconds(0)) == std::future_status::ready && other.valid() &&
               other.wait_for(milliseconds(0)) == std::future_status::ready;
    }));
    first.get();
    other.get();
    own.get();
    EXPECT_TRUE(own_ran_inside.load());
    EXPECT_TRUE(other_ran.load());
    EXPECT_FALSE(other_started_inside.load());
}

} // namespace
} // namespace qorvex::agent
