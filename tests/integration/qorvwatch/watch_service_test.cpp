// qorvwatch without arguments: the service, as the service manager runs it.
#include <chrono>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/stop_signals.h"
#include "watch_fixture.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// The service manager's end of the readiness notices: a datagram socket at a path, the form
// $NOTIFY_SOCKET names.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        ::unlink(path_.c_str());
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }

    // The next notice, empty when none came within the limit.
    std::string next(std::chrono::milliseconds limit) {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(limit.count())) != 1) {
            return {};
        }
        char buffer[512];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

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
