// The tasks of one activation of an FTP kind share the logged-on connection of their session:
// against proftpd (FTP, FTPS) and OpenSSH sshd (SFTP), several tasks of one server log on once
// and the connection is logged off when the session ends; a task finds the connection as a fresh
// logon would leave it (folder, transfer type); a server that ended the idle session costs a new
// logon and nothing else; different users never share; a transfer the server cut short is not
// handed on to the next task.

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "agent/core/ftp_connect.h"
#include "ftp_servers.h"
#include "ftp_session_fixture.h"
#include "support/eventually.h"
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

std::string text_of(const std::string& file) {
    return fs::exists(file) ? read_text(file) : std::string();
}

// What a log file gained since the mark was taken.
class LogMark {
public:
    explicit LogMark(std::string file) : file_(std::move(file)), from_(text_of(file_).size()) {}
    std::string since() const { return text_of(file_).substr(from_); }

private:
    std::string file_;
    std::size_t from_;
};

class FtpReuseTest : public FtpSessionFixture {
protected:
    FtpReuseTest() { FtpServers::get().clear_faults(); }
    ~FtpReuseTest() override { FtpServers::get().clear_faults(); }

    // A download task of its own key, local folder and remote folder (under root), holding the
    // named files; the server's copies are deleted once received.
    t_CfgTarefaEspecifica download_task(const T_CfgFtp& c, const std::string& key,
                                        const std::vector<std::string>& files,
                                        const fs::path& root = FtpServers::get().home()) {
        t_CfgTarefaEspecifica t = tarefa(c, key);
        t.v_DirDestinoFtpNaoVinc = dir.file("recebidos-" + key);
        fs::create_directories(t.v_DirDestinoFtpNaoVinc);
        const std::string folder = pasta_remota(key, root);
        for (const auto& name : files) {
            write_text((root / folder / name).string(), key + "/" + name);
        }
        t.v_CfgFtp.v_DiretorioInicialDownloadFtp = folder;
        t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
        return t;
    }

    bool received_whole(const t_CfgTarefaEspecifica& t, const std::string& name) const {
        return text_of(t.v_DirDestinoFtpNaoVinc + "/" + name) == t.v_TarefaChave + "/" + name;
    }

    std::string events(int kind) const {
        return text_of(activity.data_folder + "Eventos" + std::to_string(kind) + ".log");
    }
    std::string errors() const { return text_of(activity.data_folder + "Erros.log"); }
};

struct LinkCase {
    const char* name;
    FtpLink link;
};

class EachLink : public FtpReuseTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    bool ssh() const { return GetParam().link == FtpLink::SftpKey; }
    std::string server_log() const {
        return ssh() ? FtpServers::get().sshd_log() : FtpServers::get().ftp_log();
    }
    std::string logon_line() const { return ssh() ? "Accepted publickey" : "USER ana"; }
    std::string logoff_line() const { return ssh() ? "Disconnected from user" : "QUIT"; }
};

// Three download tasks and two upload tasks of one server, each in a session of its kind: one
// logon per session, logged off when the session ends. The third download task names no folder
// and finds the logon folder, not the folder the task before it went to.
TEST_P(EachLink, TasksOfOneServerLogOnOncePerActivation) {
    const T_CfgFtp c = FtpServers::get().connection(GetParam().link);
    const fs::path home = FtpServers::get().home();
    std::vector<t_CfgTarefaEspecifica> downloads{download_task(c, "RX1", {"a.txt", "b.txt"}),
                                                 download_task(c, "RX2", {"c.txt"})};
    // A file only the logon folder holds.
    t_CfgTarefaEspecifica at_home = download_task(c, "RX3", {});
    const std::string marker = pasta_remota("marca") + ".txt";
    write_text((home / marker).string(), "RX3/" + marker);
    at_home.v_CfgFtp.v_DiretorioInicialDownloadFtp.clear();
    at_home.v_CfgFtp.v_RefConsultaFtp = marker;
    downloads.push_back(at_home);

    const LogMark log(server_log());
    {
        TTratDownloadsFTP session(*controller);
        TQuorvanelResultList list;
        for (auto& t : downloads) {
            ASSERT_TRUE(
                session.f_TrataRegrasParticularesTarefaEspecifica(t.v_TarefaChave, t, list));
        }
        EXPECT_EQ(count_of(log.since(), logon_line()), 1u) << log.since();
    }
    EXPECT_TRUE(received_whole(downloads[0], "a.txt"));
    EXPECT_TRUE(received_whole(downloads[0], "b.txt"));
    EXPECT_TRUE(received_whole(downloads[1], "c.txt"));
    EXPECT_TRUE(received_whole(downloads[2], marker)) << events(6);
    EXPECT_FALSE(fs::exists(home / marker));

    const LogMark sent_log(server_log());
    {
        TTratUploadsFTP session(*controller);
        TQuorvanelResultList list;
        for (const std::string key : {"TX1", "TX2"}) {
            t_CfgTarefaEspecifica t = tarefa(c, key);
            t.v_DirOrigemFtpNaoVinc = dir.file("a-enviar-" + key);
            fs::create_directories(t.v_DirOrigemFtpNaoVinc);
            write_text(t.v_DirOrigemFtpNaoVinc + "/" + key + ".dat", key);
            t.v_CfgFtp.v_DiretorioInicialUploadFtp = pasta_remota(key);
            ASSERT_TRUE(session.p_TrataRegrasParticularesSistemaEspecifico(key, t, list));
            EXPECT_EQ(
                text_of((home / t.v_CfgFtp.v_DiretorioInicialUploadFtp / (key + ".dat")).string()),
                key);
        }
        EXPECT_EQ(count_of(sent_log.since(), logon_line()), 1u) << sent_log.since();
    }
    EXPECT_EQ(errors(), "");
    // The session's end logs off what its tasks left open (sshd writes its line a moment after).
    EXPECT_TRUE(qorvex::test::eventually([&] { return count_of(log.since(), logoff_line()) == 2; },
                                         std::chrono::seconds(10)))
        << log.since();
}

INSTANTIATE_TEST_SUITE_P(FtpReuse, EachLink,
                         ::testing::Values(LinkCase{"Ftp", FtpLink::Ftp},
                                           LinkCase{"FtpsExplicit", FtpLink::FtpsExplicit},
                                           LinkCase{"SftpKey", FtpLink::SftpKey}),
                         [](const auto& info) { return std::string(info.param.name); });

// An ASCII task, then a binary one, on the same connection: the binary file comes as it is
// stored, its RETR after a TYPE I.
TEST_F(FtpReuseTest, TheTransferTypeOfOneTaskDoesNotCarryOverToTheNext) {
    const T_CfgFtp c = FtpServers::get().connection(FtpLink::Ftp);
    t_CfgTarefaEspecifica text = download_task(c, "TEXTO", {"linhas.txt"});
    text.v_CfgFtp.v_TransferAscii = true;
    t_CfgTarefaEspecifica binary = tarefa(c, "BINARIO");
    binary.v_DirDestinoFtpNaoVinc = dir.file("recebidos-bin");
    fs::create_directories(binary.v_DirDestinoFtpNaoVinc);
    const std::string folder = pasta_remota("bin");
    const std::string bytes = "um\ndois\ntr\xeas\n";
    write_text((FtpServers::get().home() / folder / "dados.bin").string(), bytes);
    binary.v_CfgFtp.v_DiretorioInicialDownloadFtp = folder;

    const LogMark log(FtpServers::get().ftp_log());
    TTratDownloadsFTP session(*controller);
    TQuorvanelResultList list;
    ASSERT_TRUE(session.f_TrataRegrasParticularesTarefaEspecifica("TEXTO", text, list));
    ASSERT_TRUE(session.f_TrataRegrasParticularesTarefaEspecifica("BINARIO", binary, list));
    EXPECT_EQ(text_of(binary.v_DirDestinoFtpNaoVinc + "/dados.bin"), bytes) << events(6);
    EXPECT_EQ(errors(), "");
    const std::string commands = log.since();
    EXPECT_EQ(count_of(commands, "USER ana"), 1u) << commands;
    const std::size_t retr = commands.find("RETR /" + folder + "/dados.bin");
    ASSERT_NE(retr, std::string::npos) << commands;
    EXPECT_EQ(commands.rfind("TYPE ", retr), commands.rfind("TYPE I", retr)) << commands;
}

// The server ends the session while it sits between two tasks (proftpd's idle limit sends 421
// and closes; sshd closes the SFTP channel, then the connection): the second task logs on anew
// and gets its file, with no error line, and nothing of the first is fetched again.
struct IdleCase {
    const char* name;
    FtpLink link;
    int (*port)();
    std::string (*log)();
    bool (*ended)(const std::string& log_since);
    const char* logon;
};

class EachIdleEnd : public FtpReuseTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(EachIdleEnd, AServerThatEndedTheIdleSessionCostsOnlyANewLogon) {
    const IdleCase& k = GetParam();
    T_CfgFtp c = FtpServers::get().connection(k.link);
    c.v_FtpPort = k.port();
    const LogMark log(k.log());
    TTratDownloadsFTP session(*controller);
    TQuorvanelResultList list;
    t_CfgTarefaEspecifica first = download_task(c, "ANTES", {"um.txt"});
    ASSERT_TRUE(session.f_TrataRegrasParticularesTarefaEspecifica("ANTES", first, list));
    ASSERT_TRUE(
        qorvex::test::eventually([&] { return k.ended(log.since()); }, std::chrono::seconds(20)))
        << log.since();

    t_CfgTarefaEspecifica second = download_task(c, "DEPOIS", {"dois.txt"});
    ASSERT_TRUE(session.f_TrataRegrasParticularesTarefaEspecifica("DEPOIS", second, list));
    EXPECT_TRUE(received_whole(first, "um.txt"));
    EXPECT_TRUE(received_whole(second, "dois.txt")) << events(6);
    EXPECT_EQ(fs::exists(first.v_DirDestinoFtpNaoVinc + "/um(1).txt"), false);
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(count_of(log.since(), k.logon), 2u) << log.since();
    if (k.link == FtpLink::Ftp) {
        EXPECT_EQ(count_of(log.since(), "RETR "), 2u) << log.since();
    }
}

INSTANTIATE_TEST_SUITE_P(
    FtpReuse, EachIdleEnd,
    ::testing::Values(
        IdleCase{"Ftp", FtpLink::Ftp, [] { return FtpServers::get().idle_port(); },
                 [] { return FtpServers::get().idle_log(); },
                 [](const std::string&) { return !FtpServers::get().idle_server_has_sessions(); },
                 "USER ana"},
        IdleCase{"Sftp", FtpLink::SftpKey, [] { return FtpServers::get().idle_sshd_port(); },
                 [] { return FtpServers::get().idle_sshd_log(); },
                 [](const std::string& since) {
                     return since.find("Close session") != std::string::npos ||
                            since.find("Disconnected from user") != std::string::npos;
                 },
                 "Accepted publickey"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tasks of two users of one server: each user's tasks share a connection, the users never.
TEST_F(FtpReuseTest, DifferentUsersNeverShareAConnection) {
    const T_CfgFtp ana = FtpServers::get().connection(FtpLink::Ftp);
    T_CfgFtp bia = ana;
    bia.v_UserNameFtp = "bia";
    const LogMark log(FtpServers::get().ftp_log());
    TTratDownloadsFTP session(*controller);
    TQuorvanelResultList list;
    std::vector<t_CfgTarefaEspecifica> tasks{download_task(ana, "ANA1", {"x.txt"}),
                                             download_task(bia, "BIA1", {"y.txt"}),
                                             download_task(ana, "ANA2", {"z.txt"})};
    for (auto& t : tasks) {
        ASSERT_TRUE(session.f_TrataRegrasParticularesTarefaEspecifica(t.v_TarefaChave, t, list));
    }
    EXPECT_TRUE(received_whole(tasks[0], "x.txt"));
    EXPECT_TRUE(received_whole(tasks[1], "y.txt"));
    EXPECT_TRUE(received_whole(tasks[2], "z.txt"));
    const std::string commands = log.since();
    EXPECT_EQ(count_of(commands, "USER ana"), 1u) << commands;
    EXPECT_EQ(count_of(commands, "USER bia"), 1u) << commands;
}

// The settings that decide who is logged on, and how far the server is trusted, keep
// connections apart; a task's folders, masks and actions do not.
TEST(FtpSessionSettings, OnlyTheSessionsOwnSettingsKeepConnectionsApart) {
    T_CfgFtp base;
    base.v_ServidorFTP = "ftp.exemplo";
    base.v_UserNameFtp = "ana";
    base.v_PasswordFtp = "s1";
    const std::vector<std::pair<const char*, void (*)(T_CfgFtp&)>> apart{
        {"password", [](T_CfgFtp& c) { c.v_PasswordFtp = "s2"; }},
        {"port", [](T_CfgFtp& c) { c.v_FtpPort = 2121; }},
        {"protocol", [](T_CfgFtp& c) { c.v_Protocolo = pFTPS; }},
        {"passive", [](T_CfgFtp& c) { c.v_ModoPasv = !c.v_ModoPasv; }},
        {"CA file", [](T_CfgFtp& c) { c.tls_ca_file = "/etc/outra.pem"; }},
        {"pinned key", [](T_CfgFtp& c) { c.tls_pinned_key = "sha256//x"; }},
        {"any certificate", [](T_CfgFtp& c) { c.tls_accept_any = true; }},
        {"known hosts", [](T_CfgFtp& c) { c.ssh_known_hosts = "/outro"; }},
        {"private key", [](T_CfgFtp& c) { c.v_PrivateKeyPath = "/chave"; }},
        {"account", [](T_CfgFtp& c) { c.v_Account = "conta"; }},
        {"read time-out", [](T_CfgFtp& c) { c.v_LimiteTempoLeitura = 1; }},
    };
    for (const auto& [name, change] : apart) {
        T_CfgFtp other = base;
        change(other);
        EXPECT_FALSE(f_ConfiguracaoDaSessao(other) == f_ConfiguracaoDaSessao(base)) << name;
    }
    T_CfgFtp task = base;
    task.v_DiretorioInicialDownloadFtp = "entrada";
    task.v_RefConsultaFtp = "*.txt";
    task.v_TransferAscii = true;
    task.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
    task.v_CmdSiteInicial = "SITE lrecl=80";
    EXPECT_TRUE(f_ConfiguracaoDaSessao(task) == f_ConfiguracaoDaSessao(base));
}

// A whole activation over task files: the first server stalls inside its transfer, the three
// tasks of the second run beside it, one after the other in their order (room for three at once
// notwithstanding) on one logon, and are done before the stalled one gives up.
TEST_F(FtpReuseTest, AStalledServerHoldsUpNoTaskOfAnother) {
    configure([](t_CfgMonGenerico& cfg) { cfg.v_TarefasParalelo[6] = 3; });
    const T_CfgFtp fast = FtpServers::get().connection(FtpLink::Ftp);
    const fs::path stalled_root = FtpServers::get().fault_ftp_root();
    t_CfgTarefaEspecifica stalled =
        download_task(FtpServers::get().connection(FtpLink::FaultFtp), "1PARADA", {}, stalled_root);
    write_text(
        (stalled_root / stalled.v_CfgFtp.v_DiretorioInicialDownloadFtp / "lento.bin").string(),
        qorvex::test::patterned(300000));
    // Each task with an FTP connection of its own, as the task files keep it.
    stalled.v_QualConfigFtp = 1;
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("1PARADA", stalled));
    std::vector<t_CfgTarefaEspecifica> quick;
    for (const std::string key : {"2RAPIDA", "3RAPIDA", "4RAPIDA"}) {
        quick.push_back(download_task(fast, key, {key + ".txt"}));
        quick.back().v_QualConfigFtp = 1;
        ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica(key, quick.back()));
    }
    FtpServers::get().set_fault(FtpLink::FaultFtp, FaultStep::read, FaultKind::stall);
    const LogMark log(FtpServers::get().ftp_log());

    TTratDownloadsFTP session(*controller);
    session.p_TrataSessao();

    for (const auto& t : quick) {
        EXPECT_TRUE(received_whole(t, t.v_TarefaChave + ".txt")) << events(6);
    }
    const std::string lines = events(6);
    const std::size_t gave_up = lines.find("[1PARADA] !!! Erro ao executar FTP");
    ASSERT_NE(gave_up, std::string::npos) << lines;
    std::size_t before = 0;
    for (const std::string key : {"2RAPIDA", "3RAPIDA", "4RAPIDA"}) {
        const std::size_t done = lines.find("[" + key + "] <<<---- Concluiu ---->>>");
        ASSERT_NE(done, std::string::npos) << lines;
        EXPECT_LT(done, gave_up) << key << "\n" << lines;
        EXPECT_GT(done, before) << key << " out of order\n" << lines;
        before = done;
    }
    EXPECT_EQ(count_of(log.since(), "USER ana"), 1u) << log.since();
}

struct CutCase {
    const char* name;
    FtpLink link;
};

class EachCut : public FtpReuseTest, public ::testing::WithParamInterface<CutCase> {};

// The faulty server sends half of the first task's file and calls it complete, on every transfer
// of that connection: the task fails that file, and the next task, the server behaving again,
// gets its file whole on a connection of its own.
TEST_P(EachCut, ATransferCutShortIsNotHandedToTheNextTask) {
    const FtpLink link = GetParam().link;
    const fs::path root = link == FtpLink::FaultFtp ? FtpServers::get().fault_ftp_root()
                                                    : FtpServers::get().fault_sftp_root();
    const T_CfgFtp c = FtpServers::get().connection(link);
    const std::string body = qorvex::test::patterned(300000);
    TTratDownloadsFTP session(*controller);
    TQuorvanelResultList list;

    t_CfgTarefaEspecifica first = download_task(c, "CORTADA", {}, root);
    write_text((root / first.v_CfgFtp.v_DiretorioInicialDownloadFtp / "um.bin").string(), body);
    FtpServers::get().set_fault(link, FaultStep::read, FaultKind::lie);
    session.f_TrataRegrasParticularesTarefaEspecifica("CORTADA", first, list);
    EXPECT_FALSE(fs::exists(first.v_DirDestinoFtpNaoVinc + "/um.bin"));
    FtpServers::get().clear_faults();

    t_CfgTarefaEspecifica second = download_task(c, "SEGUINTE", {}, root);
    write_text((root / second.v_CfgFtp.v_DiretorioInicialDownloadFtp / "dois.bin").string(), body);
    const LogMark errors_before(activity.data_folder + "Erros.log");
    ASSERT_TRUE(session.f_TrataRegrasParticularesTarefaEspecifica("SEGUINTE", second, list));
    EXPECT_EQ(text_of(second.v_DirDestinoFtpNaoVinc + "/dois.bin"), body) << events(6);
    EXPECT_EQ(errors_before.since(), "");
}

INSTANTIATE_TEST_SUITE_P(FtpReuse, EachCut,
                         ::testing::Values(CutCase{"Ftp", FtpLink::FaultFtp},
                                           CutCase{"Sftp", FtpLink::FaultSftp}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qorvex::agent::test
