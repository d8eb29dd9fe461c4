// The FTP session kinds against servers that cut, stall and lie at each step of FTP and SFTP
// (connect, auth, open, read, write, close, rename, delete), and against OpenSSH with its session
// process killed while a file is read. Whatever the server does, the agent survives, the run
// writes an error line, nothing is reported received or sent, the local files stay whole, no
// partial file ever shows under its real name on either side, and the next run, with the server
// behaving, moves each file exactly once.

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "agent/sessions/ftp_upload_names.h"
#include "ftp_servers.h"
#include "ftp_session_fixture.h"
#include "support/patterned_bytes.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
using qorvex::test::FaultKind;
using qorvex::test::FaultStep;
using qorvex::test::FtpLink;
using qorvex::test::FtpServers;
using qorvex::test::read_text;
using qorvex::test::write_text;

using Names = std::vector<std::string>;

Names listed(const fs::path& folder) {
    Names found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class FtpFaultsTest : public FtpSessionFixture {
protected:
    // More than the servers let through before a fault inside a transfer strikes (64 KiB).
    FtpFaultsTest() : body(qorvex::test::patterned(300000)) { FtpServers::get().clear_faults(); }
    ~FtpFaultsTest() override { FtpServers::get().clear_faults(); }

    // A task of that server with a remote folder of its own, named after the test, whose
    // downloads delete the server's copy and whose uploads move the local file aside.
    t_CfgTarefaEspecifica task(FtpLink link, const fs::path& server_root) {
        const std::string folder = pasta_remota("f", server_root);
        remote = server_root / folder;
        t_CfgTarefaEspecifica t = tarefa(FtpServers::get().connection(link), "FALHAS");
        // A relative folder: sshd starts in the FTP servers' home, the others in their root.
        t.v_CfgFtp.v_DiretorioInicialDownloadFtp = folder;
        t.v_CfgFtp.v_DiretorioInicialUploadFtp = folder;
        t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
        t.v_CfgFtp.v_CfgMovAposOpUploadFtp = {auMove, "", dir.file("enviados"), 0};
        return t;
    }

    void download(t_CfgTarefaEspecifica& t) { baixa(t); }
    void upload(t_CfgTarefaEspecifica& t) { envia(t); }

    std::string errors() const { return read_text(activity.data_folder + "Erros.log"); }
    // Compared here: a test that prints 300 KB of bytes tells nothing more.
    bool whole(const fs::path& file) const { return read_text(file.string()) == body; }
    // After an upload that went: no error, and the server's folder holds the file whole and
    // nothing else (no temporary copy).
    void expect_sent_alone() const {
        EXPECT_EQ(errors(), "");
        EXPECT_EQ(listed(remote), Names{"BIGFILE.DAT"});
        EXPECT_TRUE(whole(remote / "BIGFILE.DAT"));
    }

    const std::string body;
    fs::path remote;
};

struct FaultCase {
    FtpLink link;
    FaultStep step;
    FaultKind kind;
    bool downloading;
};

class EveryFault : public FtpFaultsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EveryFault, TheRunFailsCleanlyAndTheNextOneMovesTheFileOnce) {
    const FaultCase& f = GetParam();
    const bool ftp = f.link == FtpLink::Ftp || f.link == FtpLink::FaultFtp;
    t_CfgTarefaEspecifica t = task(f.link, ftp ? FtpServers::get().fault_ftp_root()
                                               : FtpServers::get().fault_sftp_root());
    const std::string received = t.v_DirDestinoFtpNaoVinc;
    const std::string outbox = t.v_DirOrigemFtpNaoVinc;
    const std::string sent = dir.file("enviados");
    if (f.downloading) {
        write_text((remote / "get-me.bin").string(), body);
        if (f.step == FaultStep::rename) {
            t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auInsereSufixo, ".feito", "", 0};
        }
    } else {
        write_text(outbox + "/BIGFILE.DAT", body);
    }

    FtpServers::get().set_fault(f.link, f.step, f.kind);
    f.downloading ? download(t) : upload(t);
    const std::string first = errors();
    EXPECT_NE(first.find("FTP"), std::string::npos) << "no error line";
    if (f.step == FaultStep::digest && f.kind == FaultKind::lie) {
        // Its size was right: only the digest tells.
        EXPECT_NE(first.find("Soma SHA-256 no servidor difere da enviada"), std::string::npos)
            << first;
    }
    if (f.downloading) {
        // Only a refused or lost after-download action comes after the file is in place.
        const bool after = f.step == FaultStep::rename || f.step == FaultStep::delete_;
        EXPECT_EQ(listed(received), after ? Names{"get-me.bin"} : Names{}) << first;
        EXPECT_EQ(listed(remote), Names{"get-me.bin"});
    } else {
        EXPECT_TRUE(whole(outbox + "/BIGFILE.DAT"));
        EXPECT_EQ(listed(sent), Names{});
        EXPECT_FALSE(fs::exists(remote / "BIGFILE.DAT")) << "a partial file under its name";
    }

    FtpServers::get().clear_faults();
    f.downloading ? download(t) : upload(t);
    const std::string later = errors().substr(first.size());
    EXPECT_EQ(later, "") << "the run after the fault failed too";
    if (f.downloading) {
        EXPECT_EQ(listed(received), Names{"get-me.bin"});
        EXPECT_TRUE(whole(received + "/get-me.bin"));
        EXPECT_EQ(listed(remote),
                  f.step == FaultStep::rename ? Names{"get-me.bin.feito"} : Names{});
    } else {
        // The temporary copy of the cut upload is gone too.
        EXPECT_EQ(listed(remote), Names{"BIGFILE.DAT"});
        EXPECT_TRUE(whole(remote / "BIGFILE.DAT"));
        EXPECT_EQ(listed(outbox), Names{});
        EXPECT_EQ(listed(sent), Names{"BIGFILE.DAT"});
    }
}

std::vector<FaultCase> every_fault() {
    std::vector<FaultCase> cases;
    for (FtpLink link : {FtpLink::FaultFtp, FtpLink::FaultSftp}) {
        const bool sftp = link == FtpLink::FaultSftp;
        const FaultKind kinds[] = {FaultKind::cut, FaultKind::stall, FaultKind::lie};
        for (int k = 0; k < 3; ++k) {
            // Each step in the direction that meets it; the first three alternate.
            const bool alternate = k % 2 == 0;
            cases.push_back({link, FaultStep::connect, kinds[k], alternate});
            cases.push_back({link, FaultStep::auth, kinds[k], !alternate});
            cases.push_back({link, FaultStep::open, kinds[k], alternate});
            cases.push_back({link, FaultStep::read, kinds[k], true});
            cases.push_back({link, FaultStep::write, kinds[k], false});
            // An SFTP download has read every byte before it closes: only an upload's close
            // can lose data.
            cases.push_back({link, FaultStep::close, kinds[k], !sftp && k == 0});
            // SFTP servers are not asked for digests (libssh2 sends no check-file request).
            if (!sftp) {
                cases.push_back({link, FaultStep::digest, kinds[k], false});
            }
            cases.push_back({link, FaultStep::rename, kinds[k], false});
            cases.push_back({link, FaultStep::delete_, kinds[k], true});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FtpFaults, EveryFault, ::testing::ValuesIn(every_fault()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             const FaultCase& f = info.param;
                             return std::string(f.link == FtpLink::FaultFtp ? "Ftp" : "Sftp") +
                                    "_" + qorvex::test::fault_step_name(f.step) + "_" +
                                    qorvex::test::fault_kind_name(f.kind) +
                                    (f.downloading ? "_Download" : "_Upload");
                         });

// A server that refuses to delete what it gave: the file is received once, and each activation
// tries the deletion again with one error line, until the server lets it go.
TEST_F(FtpFaultsTest, ARefusedDeletionNeitherMultipliesTheFileNorGoesUnsaid) {
    t_CfgTarefaEspecifica t = task(FtpLink::FaultFtp, FtpServers::get().fault_ftp_root());
    write_text((remote / "get-me.bin").string(), body);
    // Another agent's upload still under way in the folder is never taken.
    write_text((remote / ".em-curso.bin.1234abcd.qvxtmp").string(), "metade");
    FtpServers::get().set_fault(FtpLink::FaultFtp, FaultStep::delete_, FaultKind::lie);
    for (int activation = 1; activation <= 3; ++activation) {
        download(t);
        EXPECT_EQ(listed(t.v_DirDestinoFtpNaoVinc), Names{"get-me.bin"});
        EXPECT_EQ(count_of(errors(), "Exclusão recusada"), static_cast<std::size_t>(activation))
            << errors();
    }
    FtpServers::get().clear_faults();
    download(t);
    EXPECT_EQ(listed(t.v_DirDestinoFtpNaoVinc), Names{"get-me.bin"});
    EXPECT_TRUE(whole(t.v_DirDestinoFtpNaoVinc + "/get-me.bin"));
    EXPECT_EQ(listed(remote), Names{".em-curso.bin.1234abcd.qvxtmp"});
    EXPECT_EQ(count_of(errors(), "Exclusão recusada"), 3U);

    // The same name with other content is another file: it is received, numbered.
    write_text((remote / "get-me.bin").string(), body + "mais");
    download(t);
    EXPECT_EQ(listed(t.v_DirDestinoFtpNaoVinc), (Names{"get-me(1).bin", "get-me.bin"}));
}

// With the temporary name turned off (servers that allow no rename), an upload goes straight
// to its name: the server is never asked to rename.
TEST_F(FtpFaultsTest, WithoutTheTemporaryNameTheUploadNeedsNoRename) {
    for (FtpLink link : {FtpLink::FaultFtp, FtpLink::FaultSftp}) {
        t_CfgTarefaEspecifica t =
            task(link, link == FtpLink::FaultFtp ? FtpServers::get().fault_ftp_root()
                                                 : FtpServers::get().fault_sftp_root());
        t.v_CfgFtp.v_EnviaNomeTemporario = false;
        write_text(t.v_DirOrigemFtpNaoVinc + "/BIGFILE.DAT", body);
        FtpServers::get().set_fault(link, FaultStep::rename, FaultKind::lie);
        upload(t);
        expect_sent_alone();
        fs::remove_all(remote);
    }
}

// OpenSSH refuses to rename over an existing name: a file sent again replaces the one there.
// What an earlier cut upload of the task left behind goes at the connect, what another task
// sending into the folder has under way stays.
TEST_F(FtpFaultsTest, AFileSentAgainReplacesTheOneOnTheServer) {
    for (FtpLink link : {FtpLink::Ftp, FtpLink::SftpKey}) {
        t_CfgTarefaEspecifica t = task(link, FtpServers::get().home());
        t.v_CfgFtp.v_RefArqUpFtp = "*.DAT";
        write_text((remote / "BIGFILE.DAT").string(), "a versão de ontem");
        write_text((remote / ".BIGFILE.DAT.0badcafe.qvxtmp").string(), "corte de ontem");
        const std::string other = ".LOTE.TXT.00c0ffee.qvxtmp";
        write_text((remote / other).string(), "de outra tarefa");
        write_text(t.v_DirOrigemFtpNaoVinc + "/BIGFILE.DAT", body);
        upload(t);
        EXPECT_TRUE(fs::remove(remote / other)) << "another task's upload was removed";
        expect_sent_alone();
        fs::remove_all(remote);
    }
}

// Only the task's own leftovers are ever taken for its temporaries: its prefix, its mask, and
// the form exactly.
TEST(FtpUploadNames, ATemporaryNameIsToldApartFromEveryOther) {
    const std::string own = f_NomeEnvioTemporario("P.BIGFILE.DAT");
    EXPECT_EQ(own.front(), '.');
    EXPECT_NE(own, f_NomeEnvioTemporario("P.BIGFILE.DAT"));
    EXPECT_TRUE(f_EhEnvioTemporario(own, "P.", "*.DAT"));
    EXPECT_FALSE(f_EhEnvioTemporario(own, "P.", "*.TXT")); // another task's mask
    EXPECT_FALSE(f_EhEnvioTemporario(own, "Q.", "*.DAT")); // another prefix
    EXPECT_FALSE(f_EhEnvioTemporario(own.substr(1), "P.", "*.DAT"));
    EXPECT_FALSE(f_EhEnvioTemporario(".P.BIGFILE.DAT.zzzzzzzz.qvxtmp", "P.", "*.DAT"));
    EXPECT_FALSE(f_EhEnvioTemporario(".P.BIGFILE.DAT.1234abcd.tmp", "P.", "*.DAT"));
    EXPECT_FALSE(f_EhEnvioTemporario("..1234abcd.qvxtmp", "", "*"));
}

// The processes serving that connection: sshd's children that hold the file open.
std::vector<int> processes_holding(const fs::path& file) {
    std::vector<int> found;
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", ec)) {
            std::error_code link_ec;
            if (fs::read_symlink(fd.path(), link_ec) == file) {
                found.push_back(std::stoi(pid));
                break;
            }
        }
    }
    return found;
}

// sshd's session process killed while it serves a large download: the run fails with its error
// line, the partial file is gone, and the next run receives the file.
TEST_F(FtpFaultsTest, AnSftpSessionKilledMidReadLeavesTheAgentStanding) {
    t_CfgTarefaEspecifica t = task(FtpLink::SftpKey, FtpServers::get().home());
    t.v_CfgFtp.v_LimiteTempoLeitura = 5000;
    const fs::path big = fs::canonical(remote) / "big.bin";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string block = body;
        for (int i = 0; i < 200; ++i) { // 60 MB
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const auto size = fs::file_size(big);
    // Watches for the server process that opened the file and kills it. A run too fast to be
    // caught (or caught only once every byte had come) is simply run again.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        std::atomic<bool> stop{false};
        std::atomic<bool> killed{false};
        std::thread killer([&] {
            while (!stop && !killed) {
                for (int pid : processes_holding(big)) {
                    killed = ::kill(pid, SIGKILL) == 0 || killed;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        download(t);
        stop = true;
        killer.join();
        caught = killed && !fs::exists(t.v_DirDestinoFtpNaoVinc + "/big.bin");
        if (!caught && fs::exists(t.v_DirDestinoFtpNaoVinc + "/big.bin")) {
            fs::rename(t.v_DirDestinoFtpNaoVinc + "/big.bin", big);
        }
    }
    ASSERT_TRUE(caught) << "the server's session process was never caught reading";
    EXPECT_NE(errors().find("Erro download arquivo"), std::string::npos) << errors();
    EXPECT_EQ(listed(t.v_DirDestinoFtpNaoVinc), Names{});
    EXPECT_TRUE(fs::exists(big));

    download(t);
    EXPECT_EQ(listed(t.v_DirDestinoFtpNaoVinc), Names{"big.bin"});
    EXPECT_EQ(fs::file_size(t.v_DirDestinoFtpNaoVinc + "/big.bin"), size);
    EXPECT_FALSE(fs::exists(big));
}

} // namespace
} // namespace qorvex::agent::test
