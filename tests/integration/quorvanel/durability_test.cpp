// A received file reaches the disk before it shows under its name. A flush leaves no trace a test
// can read afterwards, so the download runs again in a child of this binary under strace, whose
// record gives the order of the calls.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "support/syscall_trace.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using quorvanel::TCustomQuorvanelApi;

constexpr const char* kFolderVariable = "QORVEX_TRACED_DOWNLOAD_FOLDER";

// Runs only inside the traced child: one file from ANA, received by BETA into the folder.
TEST(QuorvanelDurability, TracedDownload) {
    const char* folder = std::getenv(kFolderVariable);
    if (folder == nullptr) {
        GTEST_SKIP() << "runs inside AReceivedFileIsOnTheDiskBeforeItShows";
    }
    TempDir dir;
    write_file(dir.file("duravel.bin"), random_content((2u << 20) + 5, 8));
    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    ASSERT_EQ(ana.f_AdicionaArquivo(dir.file("duravel.bin"), "", "", "beta", 0, "", "", false,
                                    false, 0, 0),
              rc::ok);
    TCustomQuorvanelApi beta;
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    ASSERT_EQ(beta.f_ObtemArquivo(ana.IsnArquivo, folder), rc::ok);
}

TEST(QuorvanelDurability, AReceivedFileIsOnTheDiskBeforeItShows) {
    if (!strace_installed()) {
        GTEST_SKIP() << "strace is not installed";
    }
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    const std::string in = fs::canonical(dir.path() / "in").string();
    const auto run =
        run_traced("QuorvanelDurability.TracedDownload",
                   "fsync,fdatasync,rename,renameat,renameat2", {{kFolderVariable, in}});
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(fs::exists(fs::path(in) / "duravel.bin"));
    const std::vector<std::string>& lines = run.lines;
    const std::size_t flushed = find_line(lines, 0, {"sync(", in + "/.qvx", ".part>"});
    ASSERT_NE(flushed, std::string::npos) << "the received file is flushed";
    const std::size_t shown = find_line(lines, flushed, {"rename", in + "/duravel.bin"});
    EXPECT_NE(shown, std::string::npos) << "and only then takes its name";
    EXPECT_NE(find_line(lines, shown, {"sync(", in + ">"}), std::string::npos)
        << "and the name is flushed with its folder";
}

} // namespace
} // namespace qorvex::test
