#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_identity.h"
#include "shared/transfer_progress.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_text;

std::vector<std::string> files_of(const std::vector<TransferProgress>& found) {
    std::vector<std::string> files;
    for (const TransferProgress& t : found) {
        files.push_back(t.file);
    }
    return files;
}

// One reader for the status command and the web console: both see the same reports, and
// neither follows what a local user could plant among them.
TEST(TransferProgress, ReadsTheReportsOfBothFoldersAndNothingPlanted) {
    TempDir dir;
    TPathTray paths(dir.file("data"));
    paths.p_DefineRaiz(dir.file("root"));
    const std::string up = paths.f_DirProgresso("Upload");
    const std::string down = paths.f_DirProgresso("Download");
    fs::create_directories(up);
    fs::create_directories(down);
    const auto now = fs::file_time_type::clock::now();
    const auto report = [](const std::string& path, const std::string& fields,
                           fs::file_time_type when) {
        write_text(path, "[Progresso]\n" + fields);
        fs::last_write_time(path, when);
    };
    report(up + "/0A000001.PFT",
           "Arquivo=NOTA.TXT\nISN=12\nTamanho=100\nTransferido=50\nOp=Transferindo\n"
           "Contexto=CTX\nUsrLogon=loja\nServerIP=10.0.0.9\nServerPort=7443\n",
           now - std::chrono::seconds(5));
    report(down + "/0A000002.pft", "Arquivo=PEDIDO.XML\nOp=Finalizado\nResultado=31\n",
           now - std::chrono::seconds(60));
    report(up + "/0A000003.PFT", "Arquivo=VELHO.TXT\nOp=Transferindo\n",
           now - std::chrono::hours(1));
    report(dir.file("alheio.PFT"), "Arquivo=ALHEIO.TXT\nOp=Transferindo\n", now);
    fs::create_symlink(dir.file("alheio.PFT"), up + "/0A000004.PFT");
    fs::create_directories(up + "/0A000005.PFT");
    report(up + "/notas.txt", "Arquivo=NOTAS.TXT\n", now);

    const std::int64_t now_ns = platform::file_clock_now_ns();
    const auto all = read_transfer_progress(paths, now_ns);
    EXPECT_EQ(files_of(all), (std::vector<std::string>{"NOTA.TXT", "PEDIDO.XML", "VELHO.TXT"}))
        << "newest first; no link, folder or other file";
    ASSERT_EQ(all.size(), 3U);
    const TransferProgress& first = all[0];
    EXPECT_EQ(first.direction, "Upload");
    EXPECT_EQ(std::tie(first.isn, first.size, first.done), std::tuple(12, 100, 50));
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(first.context, "CTX");
    EXPECT_EQ(first.user, "loja");
    EXPECT_EQ(first.server, "10.0.0.9:7443");
    EXPECT_EQ(first.progress_file, up + "/0A000001.PFT");
    EXPECT_GE(first.age_ms, 4000);
    EXPECT_LT(first.age_ms, all[1].age_ms);
    EXPECT_EQ(all[1].direction, "Download");
    EXPECT_TRUE(all[1].finished);
    EXPECT_EQ(all[1].result, 31);

    EXPECT_EQ(files_of(read_transfer_progress(paths, now_ns, 1)),
              std::vector<std::string>{"NOTA.TXT"});
    EXPECT_EQ(files_of(read_transfers_in_progress(paths, now_ns)),
              (std::vector<std::string>{"NOTA.TXT", "VELHO.TXT"}));
}

} // namespace
} // namespace qorvex
