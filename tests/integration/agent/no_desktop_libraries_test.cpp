// A headless server runs the agent and the service monitor without any desktop library: neither
// program may pull Qt in, directly or through a library of ours.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"

namespace qorvex::test {
namespace {

TEST(NoDesktopLibraries, AgentAndMonitorLoadNoQt) {
    for (const char* program : {"qorvex", "qorvwatch"}) {
        const std::string path = std::string(QORVEX_BIN_DIR) + "/" + program;
        const platform::CapturedRun run =
            platform::run_capture({"ldd", path}, std::chrono::seconds(30));
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.status.code, 0) << path;
        EXPECT_NE(run.output.find("libc.so"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("libQt"), std::string::npos) << program << ":\n" << run.output;
    }
}

} // namespace
} // namespace qorvex::test
