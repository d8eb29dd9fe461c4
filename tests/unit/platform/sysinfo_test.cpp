/*
 * Checks the platform queries against the live system, the environment and files made on the spot:
 * user and folder lookups, error texts, the running program's identity and the version stamp
 * inside its binary. The folder tests change a variable and call the function again at once, so
 * those functions have to read the environment on each call instead of keeping an earlier answer.
 * The version tests read the stamp back from this very executable, then from small files built to
 * be right or malformed.
 */
#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/build_version.h"
#include "platform/file_version.h"
#include "platform/process.h"
#include "platform/program_identity.h"
#include "platform/sysinfo.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

using namespace std::chrono_literals;

TEST(Sysinfo, UserNameIsTheOneTheSystemToolsReport) {
    const CapturedRun id = run_capture({"id", "-un"}, 10s);
    ASSERT_EQ(id.error, 0);
    // id ends its output with a line feed, which user_name() leaves out.
    EXPECT_EQ(user_name() + "\n", id.output);
}

TEST(Sysinfo, TempFolderTakesTmpdirOnlyWhenItIsAFolder) {
    test::TempDir dir;
    test::ScopedEnv env;
    // The slash added here must be gone from the result.
    env.set("TMPDIR", dir.path().string() + "/");
    EXPECT_EQ(temp_folder(), dir.path().string());
    env.set("TMPDIR", dir.file("missing"));
    EXPECT_EQ(temp_folder(), "/tmp");
    std::ofstream(dir.file("plain")) << "x";
    env.set("TMPDIR", dir.file("plain"));
    EXPECT_EQ(temp_folder(), "/tmp");
    env.unset("TMPDIR");
    EXPECT_EQ(temp_folder(), "/tmp");
}

TEST(Sysinfo, XdgFoldersFollowTheXdgRules) {
    test::ScopedEnv env;
    // The trailing slash must not be doubled when a default is joined to it.
    env.set("HOME", "/home/ana/");
    env.set("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(xdg_data_home(), "/srv/data");
    env.set("XDG_DATA_HOME", "relative/data"); // invalid: ignored
    EXPECT_EQ(xdg_data_home(), "/home/ana/.local/share");
    env.unset("XDG_DATA_HOME");
    EXPECT_EQ(xdg_data_home(), "/home/ana/.local/share");
    env.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(xdg_config_home(), "/home/ana/.config");
    env.set("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(xdg_config_home(), "/srv/config");

    // Splits into "/a", "relative", "" and "/b/". The relative and the empty entry are dropped,
    // the order is kept, and "/b/" keeps its slash, unlike TMPDIR above.
    env.set("XDG_DATA_DIRS", "/a:relative::/b/");
    EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/a", "/b/"}));
    env.unset("XDG_DATA_DIRS");
    EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

TEST(Sysinfo, ErrorTextIsTheSystemsText) {
    EXPECT_EQ(error_text(ENOENT), "No such file or directory");
    EXPECT_FALSE(error_text(123456).empty());
}

TEST(ProgramIdentity, PathFolderAndRecordedArguments) {
    // Ties the test to the name of its own executable: renaming that target breaks this line.
    EXPECT_EQ(std::filesystem::path(program_path()).filename(), "platform_tests");
    EXPECT_EQ(program_folder(), std::filesystem::path(program_path()).parent_path().string());

    // Before anything is recorded the kernel's copy is used: gtest_main's own arguments.
    EXPECT_EQ(arguments().size() + 1, testing::internal::GetArgvs().size());
    // Four entries give three arguments: the program name is dropped, the empty last one is kept.
    const char* argv[] = {"prog", "/A2", "x y", ""};
    record_arguments(4, argv);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"/A2", "x y", ""}));
}

TEST(VersionStamp, EveryProgramOfTheSuiteCarriesItsVersion) {
    const std::string expected =
        std::to_string(build::kMajor) + "." + std::to_string(build::kMinor) + "." +
        std::to_string(build::kRelease) + "." + std::to_string(build::kBuild);
    EXPECT_EQ(program_version(), expected);
    EXPECT_EQ(read_version_stamp(program_path()), expected);
    // A file without a stamp and a missing file give the same empty answer.
    EXPECT_EQ(read_version_stamp("/bin/sh"), "");
    EXPECT_EQ(read_version_stamp("/no/such/file"), "");
}

TEST(VersionStamp, FoundAnywhereInAFileOnlyWhenWellFormed) {
    test::TempDir dir;
    const std::string prefix = kVersionStampPrefix;
    // The first case puts a bare prefix ahead of a good stamp, so the search has to go on after a
    // malformed match. In the last, 1048569 filler bytes leave 7 bytes of the first chunk, so the
    // stamp runs on into the second.
    const struct {
        std::string content;
        const char* version;
    } cases[] = {
        {prefix + std::string(1, '\0') + "junk " + prefix + "7.8.9.10" + std::string(1, '\0'),
         "7.8.9.10"},
        {prefix + "1.2.3", ""},
        {prefix + "1.2.3.4.5", ""},
        {prefix + "1.2.3.x", ""},
        // Across the reader's 1 MiB chunks.
        {std::string((1 << 20) - 7, 'z') + prefix + "2.0.0.12", "2.0.0.12"},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file("program");
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before it is read.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(read_version_stamp(file), c.version) << c.content.substr(0, 60);
    }
}

} // namespace
} // namespace qorvex::platform
