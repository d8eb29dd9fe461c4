// A received file reaches the disk before it shows under its name. A flush leaves no trace a test
// can read afterwards, so the download runs again in a child of this binary under strace, whose
// record gives the order of the calls.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvanel/result_codes.h"
#include "server_fixture.h"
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

// The first line at or after `from` holding every one of `parts`; npos when none does.
std::size_t find_line(const std::vector<std::string>& lines, std::size_t from,
                      const std::vector<std::string>& parts) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const auto& part : parts) {
            all = all && lines[i].find(part) != std::string::npos;
        }
        if (all) {
            return i;
        }
    }
    return std::string::npos;
}

TEST(QuorvanelDurability, AReceivedFileIsOnTheDiskBeforeItShows) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    const std::string in = fs::canonical(dir.path() / "in").string();
    const std::string trace = dir.file("trace.txt");
    // LeakSanitizer cannot run under ptrace; the child's leaks are the other tests' business.
    const std::string command =
        std::string(kFolderVariable) + "='" + in +
        "' ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -y -o '" + trace +
        "' -e trace=fsync,fdatasync,rename,renameat,renameat2 '" +
        fs::read_symlink("/proc/self/exe").string() +
        "' --gtest_filter=QuorvanelDurability.TracedDownload >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(fs::exists(fs::path(in) / "duravel.bin"));

    std::vector<std::string> lines;
    std::ifstream record(trace);
    for (std::string line; std::getline(record, line);) {
        lines.push_back(line);
    }
    const std::size_t flushed = find_line(lines, 0, {"sync(", in + "/.qvx-", ".part>"});
    ASSERT_NE(flushed, std::string::npos) << "the received file is flushed";
    const std::size_t shown = find_line(lines, flushed, {"rename", in + "/duravel.bin"});
    EXPECT_NE(shown, std::string::npos) << "and only then takes its name";
    EXPECT_NE(find_line(lines, shown, {"sync(", in + ">"}), std::string::npos)
        << "and the name is flushed with its folder";
}

} // namespace
} // namespace qorvex::test
