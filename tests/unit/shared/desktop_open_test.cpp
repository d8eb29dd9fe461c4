#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "shared/desktop_entry.h"
#include "shared/desktop_open.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(DesktopEntry, ProgramWordOfExecValues) {
    const struct {
        const char* exec;
        const char* program;
    } cases[] = {
        {"gedit %U", "gedit"},
        {"/usr/bin/viewer --new-window %f", "/usr/bin/viewer"},
        {"\"/opt/My Viewer/bin/view\" %f", "/opt/My Viewer/bin/view"},
        {"\"/opt/My\\sViewer/view\" %f", "/opt/My Viewer/view"},
        {"\"/opt/a\\\\\\\\b/view\" %f", "/opt/a\\b/view"},
        {"env LANG=C prog %f", "env"},
        {"\"unbalanced %f", "\"unbalanced"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exec_program_word(c.exec), c.program) << c.exec;
    }
}

// A private desktop: XDG folders inside a temporary folder, one desktop entry for text files
// whose program records the arguments it was started with, and the freedesktop tools in their
// generic mode. Skipped where the tools are not installed.
class Desktop : public testing::Test {
protected:
    void SetUp() override {
        if (platform::find_program("xdg-mime").empty() ||
            platform::find_program("xdg-open").empty()) {
            GTEST_SKIP() << "xdg-utils not installed";
        }
        for (const char* folder :
             {"config", "data/applications", "sys", "sysconfig", "bin", "docs", "run"}) {
            fs::create_directories(dir.path() / folder);
        }
        env.set("XDG_CONFIG_HOME", dir.file("config"))
            .set("XDG_CONFIG_DIRS", dir.file("sysconfig"))
            .set("XDG_DATA_HOME", dir.file("data"))
            .set("XDG_DATA_DIRS", dir.file("sys"))
            .set("XDG_RUNTIME_DIR", dir.file("run"))
            .set("XDG_CURRENT_DESKTOP", "X-Generic")
            .set("DISPLAY", ":0")
            .unset("WAYLAND_DISPLAY")
            .unset("DESKTOP_SESSION")
            .unset("KDE_FULL_SESSION")
            .unset("GNOME_DESKTOP_SESSION_ID")
            .unset("MATE_DESKTOP_SESSION_ID")
            .unset("BROWSER");
        viewer = dir.file("bin/viewer");
        std::ofstream(viewer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << dir.file("opened.txt") << "'\n";
        fs::permissions(viewer, fs::perms::owner_all);
        std::ofstream(dir.file("data/applications/qorvex-viewer.desktop"))
            << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" << viewer << " %f\n";
        std::ofstream(dir.file("config/mimeapps.list"))
            << "[Default Applications]\ntext/plain=qorvex-viewer.desktop\n";
        document = dir.file("docs/Relatório de maio; $(touch x).txt");
        std::ofstream(document) << "plain text\n";
    }

    std::string opened() const {
        for (int i = 0; i < 500 && !fs::exists(dir.file("opened.txt")); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        std::ifstream in(dir.file("opened.txt"));
        std::string all;
        for (std::string line; std::getline(in, line);) {
            all += line + "|";
        }
        return all;
    }

    test::TempDir dir;
    test::ScopedEnv env;
    std::string viewer;
    std::string document;
};

TEST_F(Desktop, FindsTheAssociatedProgram) {
    int result = 0;
    EXPECT_EQ(f_AchaExecutavel(document, "", result), viewer);
    EXPECT_EQ(result, kShellSuccess);
    // A relative name is taken inside the folder.
    EXPECT_EQ(f_AchaExecutavel(fs::path(document).filename(), dir.file("docs"), result), viewer);
    EXPECT_EQ(result, kShellSuccess);

    const std::string image = dir.file("docs/picture.png");
    std::ofstream(image, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    EXPECT_EQ(f_AchaExecutavel(image, "", result), "");
    EXPECT_EQ(result, kShellNoAssociation);
}

TEST_F(Desktop, OpensTheDocumentAsOneLiteralArgument) {
    EXPECT_EQ(f_AbreDocumento(document, "", 1), kShellSuccess);
    EXPECT_EQ(opened(), document + "|");
    EXPECT_FALSE(fs::exists(dir.file("docs/x")));
}

TEST_F(Desktop, MissingDocumentsFoldersAndToolsGiveTheShellsNumbers) {
    int result = 0;
    EXPECT_EQ(f_AbreDocumento(dir.file("docs/missing.txt"), "", 1), kShellFileNotFound);
    EXPECT_EQ(f_AchaExecutavel(dir.file("docs/missing.txt"), "", result), "");
    EXPECT_EQ(result, kShellFileNotFound);
    EXPECT_EQ(f_AbreDocumento("a.txt", dir.file("no-folder"), 1), kShellPathNotFound);
    EXPECT_EQ(f_AchaExecutavel("a.txt", dir.file("no-folder"), result), "");
    EXPECT_EQ(result, kShellPathNotFound);

    // A headless server without the xdg tools.
    env.set("PATH", dir.file("bin"));
    EXPECT_EQ(f_AbreDocumento(document, "", 1), kShellNoAssociation);
    EXPECT_EQ(f_AchaExecutavel(document, "", result), "");
    EXPECT_EQ(result, kShellNoAssociation);
}

} // namespace
} // namespace qorvex
