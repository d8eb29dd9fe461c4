// "qorvex /C" opens one configuration window per data folder: a second start hands over to the
// first and ends with 1; "/M" opens another.
#include <QLocalSocket>
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "shared/ini.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/common/single_instance.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The agent and the configuration program side by side in a folder whose "Quorvanel.ini" points
// the data folder into the same temporary folder.
class Installation {
public:
    Installation() {
        fs::create_directories(dir_.path() / "bin");
        for (const char* program : {"qorvex", "qorvex-config"}) {
            std::error_code error;
            fs::create_hard_link(fs::path(QORVEX_BIN_DIR) / program, dir_.path() / "bin" / program,
                                 error);
            if (error) {
                fs::copy_file(fs::path(QORVEX_BIN_DIR) / program, dir_.path() / "bin" / program);
            }
        }
        f_GravaIni(dir_.file("bin/Quorvanel.ini"), "Paths", "Data", data());
    }
    std::string data() const { return dir_.file("data") + "/"; }
    std::string agent() const { return dir_.file("bin/qorvex"); }
    // The windows are started directly: a terminated agent would leave its window behind.
    std::string config() const { return dir_.file("bin/qorvex-config"); }

private:
    TempDir dir_;
};

bool listening(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(200);
}

TEST(ConfigProgram, SecondWindowForTheSameFolderHandsOverUnlessSeveralAreAllowed) {
    Installation installation;
    const QString name = ui::SingleInstance(QStringLiteral("qorvex-config"),
                                            QString::fromStdString(installation.data()))
                             .server_name();
    platform::ChildProcess first;
    ASSERT_EQ(platform::start_process({installation.config(), "/C"}, {}, first), 0);
    ASSERT_TRUE(eventually([&] { return listening(name); }, seconds(60)));

    const platform::CapturedRun second =
        platform::run_capture({installation.agent(), "/C"}, seconds(60));
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.status.code, 1);
    EXPECT_TRUE(first.running()) << "the first window ignores the hand-over";

    platform::ChildProcess several;
    ASSERT_EQ(platform::start_process({installation.config(), "/C", "/M"}, {}, several), 0);
    EXPECT_FALSE(several.wait_for(seconds(3))) << "\"/M\" opens a window of its own";
    several.terminate();
    first.terminate();
}

} // namespace
} // namespace qorvex::test
