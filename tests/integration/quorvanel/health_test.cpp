#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "raw_client.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The status line and body of a load balancer's check.
std::string check_health(int port) {
    RawClient client(port);
    client.exchange("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string& answer = client.last_answer();
    auto head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) {
        return answer;
    }
    return answer.substr(0, answer.find("\r\n")) + "|" + answer.substr(head_end + 4);
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(Health, TellsTheBalancerWhetherTheStoreTakesFilesAndLogsOnlyChanges) {
    TempDir dir;
    auto server = own_server(dir.path());
    ASSERT_TRUE(server->start());
    const int port = server->port();
    EXPECT_EQ(check_health(port), "HTTP/1.1 200 OK|ok\n");

    const fs::path uploads = server->data() / "content" / "tmp";
    fs::rename(uploads, dir.path() / "away");
    const std::string unusable = "HTTP/1.1 503 Service Unavailable|content folder not usable\n";
    EXPECT_TRUE(eventually([&] { return check_health(port) == unusable; }, seconds(10)));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(check_health(port), unusable);
    }

    fs::rename(dir.path() / "away", uploads);
    EXPECT_TRUE(
        eventually([&] { return check_health(port) == "HTTP/1.1 200 OK|ok\n"; }, seconds(10)));
    const std::string log = server->log();
    EXPECT_EQ(count_of(log, "health: not ready: content folder not usable"), 1U) << log;
    EXPECT_EQ(count_of(log, "health: ready"), 2U) << log;
    EXPECT_EQ(count_of(log, "/health"), 0U) << "checks are not logged one by one\n" << log;
}

// Unmounted when the test ends, whatever it found.
struct SmallFileSystem {
    std::string path;
    ~SmallFileSystem() {
        if (!path.empty()) {
            ::umount2(path.c_str(), MNT_DETACH);
        }
    }
};

// An upload the content folder cannot hold would be answered 92: the balancer must send it to
// another instance instead.
TEST(Health, AContentFolderTooFullForAnUploadTakesTheInstanceOut) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    TempDir dir;
    SmallFileSystem small;
    auto server = own_server(dir.path());
    const fs::path content = server->data() / "content";
    fs::create_directories(content);
    ASSERT_EQ(::mount("tmpfs", content.c_str(), "tmpfs", 0, "size=4m,mode=0700"), 0) << errno;
    small.path = content.string();
    ASSERT_TRUE(server->start());
    const int port = server->port();
    EXPECT_TRUE(
        eventually([&] { return check_health(port) == "HTTP/1.1 200 OK|ok\n"; }, seconds(10)));

    write_file((content / "filler").string(), std::string(3 * 1024 * 1024 + 512 * 1024, 'x'));
    EXPECT_TRUE(eventually(
        [&] {
            return check_health(port) == "HTTP/1.1 503 Service Unavailable|content folder full\n";
        },
        seconds(10)))
        << check_health(port);
    fs::remove(content / "filler");
    EXPECT_TRUE(
        eventually([&] { return check_health(port) == "HTTP/1.1 200 OK|ok\n"; }, seconds(10)));
}

} // namespace
} // namespace qorvex::test
