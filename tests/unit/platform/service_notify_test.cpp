/*
 * Sends the ready, status and stopping notices to a socket named by $NOTIFY_SOCKET and reads them
 * back as the service manager would. The same three calls go first to a socket with a path and
 * then to one in Linux's abstract namespace. The variable changes between the rounds within one
 * process, so the address must be looked up again and not kept from the first use. Each receiver
 * is bound before the notices are sent, as a datagram to an unbound name is lost.
 */
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/service_notify.h"
#include "support/notify_socket.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

using namespace std::chrono_literals;

// The service manager's socket in the abstract namespace, the form "@name" of $NOTIFY_SOCKET.
class AbstractNotifySocket {
public:
    explicit AbstractNotifySocket(const std::string& name) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Byte 0 of the path stays zero, which marks the name as abstract; the name starts at byte
        // 1.
        name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
        // An abstract name is as long as the address length says, trailing zeros included, so the
        // length must stop at the last character: a name of 5 takes the offset of sun_path plus 6.
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), size) == 0;
    }
    ~AbstractNotifySocket() { ::close(fd_); }
    AbstractNotifySocket(const AbstractNotifySocket&) = delete;
    AbstractNotifySocket& operator=(const AbstractNotifySocket&) = delete;

    bool bound() const { return bound_; }
    std::string next() {
        char buffer[512];
        // Does not wait, so a notice that never came gives an empty string and a failed
        // comparison, not a hung test.
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

void send_the_three_notices() {
    notify_service_ready();
    notify_service_status("serving");
    notify_service_stopping();
}

TEST(ServiceNotify, NoticesReachAPathSocketAndAnAbstractOne) {
    test::TempDir dir;
    test::ScopedEnv env;

    test::NotifySocket path_socket(dir.file("notify"));
    ASSERT_TRUE(path_socket.bound());
    env.set("NOTIFY_SOCKET", path_socket.path());
    send_the_three_notices();
    EXPECT_EQ(path_socket.next(5s), "READY=1");
    EXPECT_EQ(path_socket.next(5s), "STATUS=serving");
    EXPECT_EQ(path_socket.next(5s), "STOPPING=1");

    const std::string name = "qorvex-notify-test-" + std::to_string(::getpid());
    AbstractNotifySocket abstract_socket(name);
    ASSERT_TRUE(abstract_socket.bound());
    env.set("NOTIFY_SOCKET", "@" + name);
    send_the_three_notices();
    // A datagram to a local socket is queued before sendto returns.
    EXPECT_EQ(abstract_socket.next(), "READY=1");
    EXPECT_EQ(abstract_socket.next(), "STATUS=serving");
    EXPECT_EQ(abstract_socket.next(), "STOPPING=1");
}

} // namespace
} // namespace qorvex::platform
