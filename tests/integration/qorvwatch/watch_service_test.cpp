// qorvwatch without arguments: the service, as the service manager runs it.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/stop_signals.h"
#include "support/notify_socket.h"
#include "watch_fixture.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// qorvwatch started as the service manager starts it, with its notification socket.
class QorvwatchUnderServiceManager : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.define_agent_unit();
        ASSERT_TRUE(notices.bound());
        fixture.env().set("NOTIFY_SOCKET", notices.path());
    }

    WatchFixture fixture;
    NotifySocket notices{fixture.file("notify")};
};

TEST_F(QorvwatchUnderServiceManager, ReadyAndStoppedAtOnceBySigterm) {

    // A check period of a minute: only the stop signal can end the wait before it.
    fixture.start_monitor({}, 60000);
    EXPECT_EQ(notices.next(seconds(10)), "READY=1");
    ASSERT_EQ(platform::send_stop_signal(fixture.monitor().pid()), 0);
    ASSERT_TRUE(fixture.monitor().wait_for(seconds(10))) << "the service did not stop";
    EXPECT_EQ(fixture.monitor().status().code, 0);
    EXPECT_EQ(notices.next(seconds(1)), "STOPPING=1");
    EXPECT_EQ(fixture.starts(kAgentUnit), 0);
}

TEST_F(QorvwatchUnderServiceManager, TheServiceWatchesAsTheForegroundModeDoes) {
    fixture.start_monitor({}, 200);
    EXPECT_EQ(notices.next(seconds(10)), "READY=1");
    EXPECT_TRUE(eventually([&] { return fixture.unit_pid(kAgentUnit) != 0; }, seconds(10)));
}

TEST(QorvwatchService, OutsideTheServiceManagerItEndsAtOnce) {
    WatchFixture fixture;
    fixture.define_agent_unit();
    fixture.start_monitor({}, 200);
    ASSERT_TRUE(fixture.monitor().wait_for(seconds(10)));
    EXPECT_EQ(fixture.monitor().status().code, 1);
    EXPECT_EQ(fixture.show_calls(), 0);
    EXPECT_EQ(fixture.starts(kAgentUnit), 0);
}

} // namespace
} // namespace qorvex::test
