/*
 * Drives the FTP, FTPS and SFTP client from outside, against real and scripted servers on
 * loopback, and checks results both through the client and directly in the folders the servers
 * serve. A typical test takes a link's working settings from config_for, changes the one it is
 * about, builds a component with a Recorder on its events, connects and then looks at the message,
 * the recorded lines and the files. The servers belong to one FtpServers object shared by all
 * tests, so folders, logs and sessions outlast a single test; hence the folder names of their own
 * and the log counts taken before and after. The component must exist before its Recorder, and a
 * test that wants other answers to its events replaces the handler after that.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "agent/core/ftp_connect.h"
#include "ftp_servers.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
namespace tr = transports;
using test::FtpServers;

// The same seed gives the same bytes on each run, so a failure can be repeated. The bytes take all
// values from 0 to 255, line ends and zeros included, so a transfer that converted text or stopped
// at a zero would show up as a difference.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (auto& c : out) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return out;
}

using Server = test::FtpLink;

// Asking for a link's settings also starts its server if need be. The result is the caller's own
// copy, free to be changed. For the Scripted link each call stands for a fresh server, so a test
// that reads that server's record should call this once and keep the result.
T_CfgFtp config_for(Server server) {
    return FtpServers::get().connection(server);
}

// What the component told its owner.
struct Recorder {
    // Each line begins with the operation's name, as in "Connect info: Antes login: 220 ...",
    // which is why tests search for that prefix too.
    std::vector<std::string> info;
    // Written as text, then done/total: an 8-byte file starts with "... 0/8" and ends with "...
    // 8/8".
    std::vector<std::string> progress;
    std::vector<std::string> security;
    std::vector<std::string> errors; // the controller's error log

    // The handlers hold this object's address, so a copy of the recorder would stay empty while
    // the original goes on filling. Assigning a handler again later replaces the one set here.
    explicit Recorder(tr::TSecureFtpOmbComp& comp) {
        comp.OnSecureFtpInfo = [this](tr::TSecureFtpOmb&, tr::TOperType type,
                                      const std::string& text) {
            info.push_back(std::string(tr::oper_type_name(type)) + " info: " + text);
        };
        comp.OnFtpProgress = [this](tr::TSecureFtpOmb&, tr::TOperType, std::int64_t total,
                                    std::int64_t done, const std::string& text) {
            progress.push_back(text + " " + std::to_string(done) + "/" + std::to_string(total));
        };
        // Says yes to each security question, so by default a test records the question without
        // stopping the connect. A test about refusing must set its own handler after building the
        // recorder.
        comp.OnSecurityError = [this](tr::TSecureFtpOmb&, bool& go_on, const std::string& text) {
            security.push_back(text);
            go_on = true;
        };
    }
    // The function returned also points back to this recorder and must not be called after it is
    // gone.
    std::function<void(const std::string&)> log() {
        return [this](const std::string& line) { errors.push_back(line); };
    }
};

// One lock for all connects of the binary, created at the first call; C++ makes that
// initialisation happen once even with several threads.
std::mutex& cs_ax() {
    static std::mutex lock;
    return lock;
}

// On failure msg holds the reason, and the lines meant for the controller's error log land in
// rec.errors, so a test can compare what the two say.
bool connect(tr::TSecureFtpOmbComp& comp, const T_CfgFtp& cfg, Recorder& rec, std::string& msg) {
    return f_Ftp_Conecta(comp, cfg, msg, cs_ax(), rec.log());
}

// A folder of its own on the server for each test, created through the local file system the
// servers share with the tests.
std::string own_folder(const std::string& name) {
    // A folder left from before is no error, and its files stay. The name comes back relative to
    // home(), where the logon lands, so it can go straight into ChangeDir.
    fs::create_directories(FtpServers::get().home() / name);
    return name;
}

// The search moves on by one character after a match, so overlapping matches count: "aa" is found
// twice in "aaa".
int count_in_file(const std::string& path, const std::string& text) {
    const std::string content = test::read_text(path);
    int count = 0;
    for (std::size_t at = content.find(text); at != std::string::npos;
         at = content.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// Runs the same scenario once for each link in the list below, so the steps may use only what all
// those protocols offer.
class EveryProtocol : public ::testing::TestWithParam<Server> {};

TEST_P(EveryProtocol, SendsListsReceivesRenamesAndDeletesOverOneLogin) {
    const Server server = GetParam();
    // The links share one home folder, so the enum's number keeps their runs apart: Ftp, the first
    // value, works in "ida-e-volta-0".
    const std::string folder =
        own_folder("ida-e-volta-" + std::to_string(static_cast<int>(server)));
    test::TempDir local;
    // 3,145,745 bytes: big enough for many blocks, and odd, so the last block is a partial one for
    // any even block size.
    const std::string content = random_bytes(3 * 1024 * 1024 + 17, 7);
    test::write_text(local.file("envio.bin"), content);

    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    comp.SetActiveMonitorFreeze(true); // a connect that returns in time never ends the process
    std::string msg;
    ASSERT_TRUE(connect(comp, config_for(server), rec, msg)) << msg;
    EXPECT_TRUE(comp.Logged());
    EXPECT_TRUE(msg.empty());

    comp.ChangeDir(folder);
    // Looks only for the folder within the path, since the part before it depends on what the
    // server shows as its root.
    EXPECT_NE(comp.CurrentDirectory().find(folder), std::string::npos);
    // "sub" does not exist yet, so this single call has to create both levels.
    comp.MakeDir("sub/neta", 0750, true);
    // With no remote name given, the file keeps its local one; the check on "envio.bin" at the end
    // relies on it.
    comp.Put(local.file("envio.bin"), "", false, true);
    comp.Put(local.file("envio.bin"), "copia.bin", true, true);
    comp.List("*.bin", true);
    // Two uploads match the mask and the folder "sub" does not. Both have the same size, so the
    // check of the first entry holds in whichever order the server lists them.
    ASSERT_EQ(comp.DirectoryListing().size(), 2u);
    EXPECT_EQ(comp.DirectoryListing()[0].Size, static_cast<std::int64_t>(content.size()));
    comp.Rename("copia.bin", "renomeado.bin");
    // Fetching under the new name proves in one step that the rename happened and that the content
    // survived it.
    comp.Get("renomeado.bin", local.file("recebido.bin"), false, false);
    EXPECT_EQ(test::read_text(local.file("recebido.bin")), content);
    EXPECT_EQ(comp.BytesTransferred(), static_cast<std::int64_t>(content.size()));
    // The local path of the last transfer is still reported after the transfer has ended.
    EXPECT_EQ(comp.FileNameTransferring(), local.file("recebido.bin"));
    // A small file after the large one (whose windows grew) gets no byte of it, either way.
    test::write_text(local.file("pequeno.bin"), "pequeno");
    comp.Put(local.file("pequeno.bin"), "", false, true);
    comp.Get("pequeno.bin", local.file("pequeno-de-volta.bin"), false, false);
    EXPECT_EQ(test::read_text(local.file("pequeno-de-volta.bin")), "pequeno");
    comp.DeleteFile("pequeno.bin");
    comp.DeleteFile("renomeado.bin");
    // The trailing slash is part of the test. The folder to delete is then named relative to this
    // new current folder.
    comp.ChangeDir("sub/");
    comp.DeleteDir("neta");
    // "neta" was the only entry in "sub", so with it gone nothing may be listed, not even the
    // folder itself or its parent.
    comp.List("", false);
    EXPECT_TRUE(comp.DirectoryListing().empty());

    // From here the result is read through the local file system, so an error the client made the
    // same way when sending and receiving cannot hide.
    const fs::path on_server = FtpServers::get().home() / folder;
    EXPECT_EQ(test::read_text((on_server / "envio.bin").string()), content);
    EXPECT_FALSE(fs::exists(on_server / "renomeado.bin"));
    EXPECT_FALSE(fs::exists(on_server / "sub" / "neta"));
    EXPECT_TRUE(rec.security.empty());
    EXPECT_TRUE(rec.errors.empty());
    // proftpd (mod_digest) gives the SHA-256 of what it stored, and each upload was held to it.
    if (config_for(server).v_Protocolo != pSFTP) {
        // True if some info line contains the part, wherever it stands in the line.
        auto told = [&](const std::string& part) {
            return std::any_of(rec.info.begin(), rec.info.end(), [&](const std::string& line) {
                return line.find(part) != std::string::npos;
            });
        };
        EXPECT_TRUE(told("soma SHA-256 do servidor")) << "no digests on this connection";
        // One missing digest among several uploads is enough to fail here, while the check above
        // needs just one that was given.
        EXPECT_FALSE(told("não informou a soma SHA-256"));
    }

    comp.Disconnect();
    // Disconnecting forgets the folder as well as the logon, so a later connect cannot take an old
    // path for its own.
    EXPECT_FALSE(comp.Logged());
    EXPECT_EQ(comp.CurrentDirectory(), "");
}

// Each link here logs on into home(), where the test looks for its files directly. A link whose
// server has another root, such as the keyboard one, would need those paths changed first.
INSTANTIATE_TEST_SUITE_P(Servers, EveryProtocol,
                         ::testing::Values(Server::Ftp, Server::FtpsExplicit,
                                           Server::FtpsRequiredClearData, Server::FtpsProtectedData,
                                           Server::FtpsImplicit, Server::SftpKey,
                                           Server::SftpPassword));

// Forty transfers and a listing must run over the login made by connect. The proof comes from the
// server's own log, not from the client's word.
TEST(FtpClient, ManyOperationsShareOneLoginAndReportTransferEdges) {
    auto& servers = FtpServers::get();
    const std::string folder = own_folder("uma-conexao");
    test::TempDir local;
    test::write_text(local.file("a.txt"), "conteudo");
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    ASSERT_TRUE(connect(comp, config_for(Server::FtpsExplicit), rec, msg)) << msg;
    const std::string log = (servers.home().parent_path() / "ftp.log").string();
    // Taken after the connect, so this test's login and those of earlier tests are already in the
    // number; any increase later means the client logged on again behind the scenes.
    const int logins_before = count_in_file(log, "login successful");
    comp.ChangeDir(folder);
    for (int i = 0; i < 20; ++i) {
        comp.Put(local.file("a.txt"), "f" + std::to_string(i) + ".txt", true, true);
        // Overwriting is asked for because b.txt is there from the second round on, and Get would
        // otherwise refuse.
        comp.Get("f" + std::to_string(i) + ".txt", local.file("b.txt"), true, false);
    }
    comp.List("f1*.txt", true);
    EXPECT_EQ(comp.DirectoryListing().size(), 11u); // f1 and f10..f19
    EXPECT_EQ(count_in_file(log, "login successful"), logins_before);

    // A download learns its size from the server's reply; an upload knows it from the start.
    rec.progress.clear();
    // The list was emptied just before, so it holds the events of this upload alone; "conteudo" is
    // 8 bytes, hence 0/8 and 8/8.
    comp.Put(local.file("a.txt"), "ultimo.txt", true, true);

    // With progress at most every 5 s, a small transfer shows only its start and its end.
    EXPECT_EQ(rec.progress, (std::vector<std::string>{"Início transferência FTP 0/8",
                                                      "Final transferencia FTP 8/8"}));
    // The info lines retell the dialogue with the server, in which the password travels, so each
    // of them is searched for it.
    for (const auto& line : rec.info) {
        EXPECT_EQ(line.find("senha123"), std::string::npos) << line;
    }
    // The server's greeting, reply code 220, must reach the owner. Searching backwards from
    // position 0 can match only at the start of the line, so this is a test for a prefix.
    EXPECT_TRUE(std::any_of(rec.info.begin(), rec.info.end(), [](const std::string& line) {
        return line.rfind("Connect info: Antes login: 220", 0) == 0;
    }));
}

// A connection handed on after a long idle time must answer first: here its session process
// stands still, as a peer a firewall forgot does, and the socket alone shows nothing wrong.
TEST(FtpClient, AnIdleConnectionThatNoLongerAnswersIsGivenUp) {
    T_CfgFtp cfg = config_for(Server::Ftp);
    // Bounds the wait for the stopped session: the second PrepareReuse gives up on a read limit of
    // 2 s.
    cfg.v_LimiteTempoLeitura = 2000;
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    ASSERT_TRUE(connect(comp, cfg, rec, msg)) << msg;
    comp.ChangeDir(own_folder("ocioso-perdido"));
    // The first call runs against a healthy session and must succeed, which shows that the refusal
    // further down comes from the stopped process and not from the call itself.
    ASSERT_TRUE(comp.PrepareReuse(true));
    EXPECT_EQ(comp.CurrentDirectory(), "/") << "back in the logon folder";
    // The signals must hit this test's session and no other. If a session of the same user were
    // still on, the count would differ and the test would end before stopping anything.
    const std::vector<int> sessions = FtpServers::get().proftpd_sessions("ftp", "ana");
    ASSERT_EQ(sessions.size(), 1u);
    // A stopped process keeps its socket open and the kernel goes on accepting data for it, so
    // only a missing reply can tell the client that the peer is lost.
    ASSERT_EQ(::kill(sessions[0], SIGSTOP), 0);
    // The result is kept and checked only after the process has been killed, so no stopped session
    // stays behind whatever the checks say.
    const bool answered = comp.PrepareReuse(true);
    ::kill(sessions[0], SIGKILL);
    ::kill(sessions[0], SIGCONT);
    EXPECT_FALSE(answered);
    // A failed check must also drop the connection, so that the caller cannot go on using it by
    // mistake.
    EXPECT_FALSE(comp.Connected());
    EXPECT_FALSE(comp.Logged());
}

TEST(FtpClient, ListingsWithAndWithoutMachineFormatHonourTheMask) {
    const std::string folder = own_folder("listagens");
    // The upper-case name is there to show that the mask tells case apart: "*.txt" must pass over
    // "Nota1.TXT".
    for (const char* name : {"Nota1.TXT", "nota2.txt", "outro.dat"}) {
        test::write_text((FtpServers::get().home() / folder / name).string(), "x");
    }
    // A folder whose name fits the file mask, to show that masks apply to folders as well.
    fs::create_directories(FtpServers::get().home() / folder / "pasta.txt");
    for (bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        T_CfgFtp cfg = config_for(Server::Ftp);
        cfg.v_UseMLIS = mlsd;
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        ASSERT_TRUE(connect(comp, cfg, rec, msg)) << msg;
        // What the server is able to do is reported the same in both rounds; the setting decides
        // only whether the client uses it.
        EXPECT_EQ(comp.IdFtpSClient()->CanUseMLS(), true);
        comp.ChangeDir(folder);
        comp.List("*", true);
        // Three files and one folder; the entries for the folder itself and its parent must not be
        // counted.
        EXPECT_EQ(comp.DirectoryListing().size(), 4u);
        comp.List("*.txt", true);
        std::vector<std::string> names;
        for (const auto& item : comp.DirectoryListing()) {
            // The slash puts the entry's type into the compared text, so a folder listed as a file
            // fails the comparison.
            names.push_back(item.FileName + (item.ItemType == tr::ditDirectory ? "/" : ""));
        }
        // The order of a listing is the server's affair, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"nota2.txt", "pasta.txt/"}));
        // A mask that matches nothing is an empty listing, not an error.
        comp.List("nada*.zip", true);
        EXPECT_TRUE(comp.DirectoryListing().empty());
    }
}

TEST(FtpClient, ExistingNamesAreNeverOverwrittenUnlessAsked) {
    // One link for each protocol family, since FTP and SFTP have to find out about an existing
    // name in different ways.
    for (Server server : {Server::Ftp, Server::SftpKey}) {
        SCOPED_TRACE(static_cast<int>(server));
        const std::string folder =
            own_folder("existentes-" + std::to_string(static_cast<int>(server)));
        // The two sides hold different words under the same name, so the content alone tells
        // whether a file was overwritten.
        test::write_text((FtpServers::get().home() / folder / "alvo.txt").string(), "antigo");
        test::TempDir local;
        test::write_text(local.file("alvo.txt"), "novo");
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        ASSERT_TRUE(connect(comp, config_for(server), rec, msg)) << msg;
        comp.ChangeDir(folder);
        try {
            // The third argument is the permission to overwrite. The failure line after it is
            // reached only if Put does not throw.
            comp.Put(local.file("alvo.txt"), "alvo.txt", false, true);
            ADD_FAILURE() << "Put overwrote";
        } catch (const tr::FtpError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "SecureFtpOmb.Put, Erro ao tentar enviar arquivo \"" +
                          local.file("alvo.txt") +
                          "\" para \"alvo.txt\": Existe arquivo com o mesmo nome no destino!");
        }
        // A refusal that came after the remote file had been opened for writing would leave it
        // empty or changed; this check would show it.
        EXPECT_EQ(test::read_text((FtpServers::get().home() / folder / "alvo.txt").string()),
                  "antigo");
        try {
            comp.Get("alvo.txt", local.file("alvo.txt"), false, false);
            ADD_FAILURE() << "Get overwrote";
        } catch (const tr::FtpError& error) {
            EXPECT_NE(std::string(error.what()).find(": Arquivo local já existe!"),
                      std::string::npos);
        }
        EXPECT_EQ(test::read_text(local.file("alvo.txt")), "novo");
        // Resuming appends what the local copy lacks.
        test::write_text(local.file("parcial.txt"), "ant");
        // The local copy has "ant", so only "igo" is missing and the result is "antigo". Starting
        // over from the first byte and appending would give "antantigo". Asking to resume also
        // means that the existing local file is no reason to refuse.
        comp.Get("alvo.txt", local.file("parcial.txt"), false, true);
        EXPECT_EQ(test::read_text(local.file("parcial.txt")), "antigo");
    }
}

TEST(FtpClient, FailedDownloadLeavesNoPartialFile) {
    auto& servers = FtpServers::get();
    // The file is there in full on the server, so the error expected below must come from the
    // transfer itself, not from a missing name.
    test::write_text((servers.scripted_root() / "corta.bin").string(), random_bytes(1 << 20, 3));
    T_CfgFtp cfg = config_for(Server::Scripted);
    test::TempDir local;
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    ASSERT_TRUE(connect(comp, cfg, rec, msg)) << msg;
    EXPECT_THROW(comp.Get("corta.bin", local.file("temp.part"), false, false), tr::FtpError);
    // The component removes what it had begun to write; otherwise a caller could take the cut file
    // for a complete one.
    EXPECT_FALSE(fs::exists(local.file("temp.part")));
    // The second way to fail: the server has no such name. Here too the local file must not exist
    // afterwards, not even empty.
    EXPECT_THROW(comp.Get("nao-existe.bin", local.file("temp2.part"), false, false), tr::FtpError);
    EXPECT_FALSE(fs::exists(local.file("temp2.part")));
}

// Counts progress events in place of wake-ups. Waking each millisecond during one second of
// silence would give about a thousand events, far above the limit of 40, which leaves room for
// those of the data itself.
TEST(FtpClient, WaitsOutASilentDataConnectionAsleep) {
    auto& servers = FtpServers::get();
    const std::string content = random_bytes(256 * 1024 + 5, 4);
    test::write_text((servers.scripted_root() / "pausa.bin").string(), content);
    test::TempDir local;
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    ASSERT_TRUE(connect(comp, config_for(Server::Scripted), rec, msg)) << msg;
    comp.SetMinProgressInterval(0); // every wake-up of the client's wait is a progress event
    comp.Get("pausa.bin", local.file("pausa.bin"), false, false);
    EXPECT_EQ(test::read_text(local.file("pausa.bin")), content);
    // The server is silent for a second mid-transfer; a wait that woke every millisecond would
    // report progress hundreds of times.
    EXPECT_LT(rec.progress.size(), 40u);
}

TEST(FtpClient, AccountSiteCommandsAndTheFolderCheck) {
    auto& servers = FtpServers::get();
    T_CfgFtp cfg = config_for(Server::Scripted);
    cfg.v_Account.clear();
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    EXPECT_FALSE(connect(comp, cfg, rec, msg)); // the server asks for an account
    // Exactly one line: the failure is logged once, with a prefix in front of the very text
    // returned in msg.
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], "SecureFtpOmbComp.Connect:" + msg);

    cfg.v_Account = "conta-9";
    // The same component connects again after its failed attempt, so a failure must leave nothing
    // behind that prevents a retry.
    ASSERT_TRUE(connect(comp, cfg, rec, msg)) << msg;
    // The reply comes back as lines; the last one carries the final code and text.
    const auto reply = comp.SendCmd("SITE filetype=jes");
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.back(), "200 SITE aceito.");
    // The line end is part of the search, so the command must have arrived with nothing added
    // after it. The server's record is the proof that it was sent at all.
    EXPECT_NE(test::read_text(servers.scripted_log()).find("SITE filetype=jes\n"),
              std::string::npos);
    EXPECT_NE(test::read_text(servers.scripted_log()).find("ACCT conta-9\n"), std::string::npos);

    // A server that lands somewhere else than asked fails the change of folder.
    try {
        comp.ChangeDir("/mente");
        ADD_FAILURE() << "no check";
    } catch (const tr::FtpError& error) {
        // The server accepted the change, yet landed in "/outro". The client compares the folder
        // reached with the one asked for, so files cannot go to the wrong place unnoticed.
        EXPECT_EQ(std::string(error.what()),
                  "SecureFtpOmb.ChangeDir, CurrentDir[\"/outro\"] <> APath[\"/mente\"]!");
    }
    try {
        // The spaces around the path are cut off before use, as the quoted path in the expected
        // message shows.
        comp.ChangeDir(" /nao-ha ");
        ADD_FAILURE() << "changed into a missing folder";
    } catch (const tr::FtpError& error) {
        EXPECT_EQ(
            std::string(error.what())
                .rfind("SecureFtpOmb.ChangeDir, Erro ao tentar acessar diretório \"/nao-ha\": ", 0),
            0u);
    }
}

TEST(FtpClient, CertificatesAreCheckedUnlessExplicitlyWaived) {
    // Each case sets up one source of trust, or none, and says whether the logon may succeed. The
    // "wrong pin" case also has the right CA file: a pin that does not match must fail even then.
    struct Case {
        const char* label;
        bool use_ca;
        std::string pin;
        bool accept_any;
        bool connects;
    } cases[] = {
        {"system store only", false, "", false, false},
        {"pinned key instead of a CA", false, FtpServers::get().pin(), false, true},
        {"wrong pin", true, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", false, false},
        {"accept any", false, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        T_CfgFtp cfg = config_for(Server::FtpsImplicit);
        // Clearing the CA file leaves the system's store, which does not know a certificate made
        // when the servers started.
        cfg.tls_ca_file = c.use_ca ? FtpServers::get().ca_file() : "";
        cfg.tls_pinned_key = c.pin;
        cfg.tls_accept_any = c.accept_any;
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        EXPECT_EQ(connect(comp, cfg, rec, msg), c.connects) << msg;
        // Accepting any certificate connects, but must leave a warning as the first line of the
        // error log; the cases that do check must not give that warning.
        const bool warned = !rec.errors.empty() && rec.errors[0].rfind("Aviso: FTPS sem", 0) == 0;
        EXPECT_EQ(warned, c.accept_any);
        if (!c.connects) {
            // The error log names the settings that would let the operator trust the server.
            ASSERT_FALSE(rec.errors.empty());
            for (const char* key : {"FtpSSL/CaArquivo", "FtpSSL/PinChavePublica"}) {
                EXPECT_NE(rec.errors.back().find(key), std::string::npos) << rec.errors.back();
            }
        }
    }
}

// Checks both ends: the client's error text names the settings concerned, and the server's command
// log shows how far the dialogue went.
TEST(FtpClient, AServerWithoutTlsNeverSeesTheLogonOfAnFtpsTask) {
    // proftpd without TLS answers AUTH with 500: the task asked for FTPS, so the connection ends
    // there, with the setting named, and no user name or password ever crosses it.
    auto& servers = FtpServers::get();
    for (const T_EncriptSSL mode : {esExplicito, esRequerido}) {
        SCOPED_TRACE(mode);
        T_CfgFtp cfg = config_for(Server::FtpsNoTlsServer);
        cfg.v_EncriptSSL = mode;
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        EXPECT_FALSE(connect(comp, cfg, rec, msg));
        // The owner is not even asked here. The question comes up only when the task itself allows
        // going on in clear, as a later test does.
        EXPECT_TRUE(rec.security.empty());
        ASSERT_FALSE(rec.errors.empty());
        const std::string& line = rec.errors.back();
        EXPECT_EQ(line.rfind("SecureFtpOmbComp.Connect:Servidor não ofereceu TLS, nada foi "
                             "enviado sem criptografia (",
                             0),
                  0u)
            << line;
        // The setting is named with the value it has in this round, so the number in the text
        // changes with the mode.
        for (const std::string& key : {"FtpSSL/EncriptSSL=" + std::to_string(mode),
                                       std::string("FtpSSL/PermitirSemTLS=SIM")}) {
            EXPECT_NE(line.find(key), std::string::npos) << line;
        }
        // The log covers the server's whole life, not just this round. A test that logged on to
        // this server earlier in the same run would therefore make the USER and PASS checks fail.
        const std::string commands = test::read_text(servers.no_tls_log());
        EXPECT_NE(commands.find("AUTH"), std::string::npos) << commands;
        EXPECT_EQ(commands.find("USER"), std::string::npos) << commands;
        EXPECT_EQ(commands.find("PASS"), std::string::npos) << commands;
    }
}

TEST(FtpClient, APortOutOfRangeIsRefusedNotWrapped) {
    // 70000 cut to 16 bits is 4464: the task names its key and value instead of connecting.
    T_CfgFtp cfg = config_for(Server::Ftp);
    cfg.v_FtpPort = 70000;
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    EXPECT_FALSE(connect(comp, cfg, rec, msg));
    EXPECT_EQ(msg, "Valor inválido em [FTPMainframe] FtpPort: \"70000\" não é uma porta TCP (1 a "
                   "65535)");
    EXPECT_EQ(rec.errors, std::vector<std::string>{"SecureFtpOmbComp.Connect:" + msg});
    // No info event at all: the value was refused before any dialogue with the server began.
    EXPECT_TRUE(rec.info.empty());
}

TEST(FtpClient, ExplicitTlsAllowedInClearAsksTheOwner) {
    // Only the task's own setting lets explicit TLS go on without it, and then the owner is
    // asked: refusing ends the connect.
    T_CfgFtp cfg = config_for(Server::FtpsNoTlsServer);
    cfg.ftps_allow_clear = true;
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    // Replaces the recorder's own handler, which would say yes. It still stores the text in the
    // same list, so the check below can count the questions.
    comp.OnSecurityError = [&rec](tr::TSecureFtpOmb&, bool& go_on, const std::string& text) {
        rec.security.push_back(text);
        go_on = false;
    };
    std::string msg;
    EXPECT_FALSE(connect(comp, cfg, rec, msg));
    EXPECT_EQ(rec.security, std::vector<std::string>{"Sessão não criptografada - TLS não ativado"});
    // The owner's refusal becomes the connect's result, told with the same text as the question.
    EXPECT_EQ(msg, "Sessão não criptografada - TLS não ativado");
}

// Connections that fail as they do in production are told in our words, naming the server and
// its port, with the library's own text after them for the detail.
TEST(FtpClient, FailuresAreToldInPortugueseWithTheServerAndThePort) {
    auto& servers = FtpServers::get();
    // A port that was just found free, so nothing is expected to listen there and a connect is
    // refused at once.
    const int closed = test::free_port();
    auto at = [](int port) { return "127.0.0.1 porta " + std::to_string(port); };
    // The ending .invalid is reserved for names that never exist, so the lookup fails on any
    // network.
    const std::string unknown = "servidor-inexistente.invalid";
    struct Case {
        const char* label;
        Server server;
        // Applied to settings that work, so each case has a single thing wrong and its message can
        // be due to that alone.
        std::function<void(T_CfgFtp&)> change;
        std::string start; // how the message begins; then ": " and the library's text
    } cases[] = {
        {"FTP port refused", Server::Ftp, [closed](T_CfgFtp& c) { c.v_FtpPort = closed; },
         "Não foi possível conectar a " + at(closed) + " (recusada)"},
        {"SFTP port refused", Server::SftpPassword, [closed](T_CfgFtp& c) { c.v_FtpPort = closed; },
         "Não foi possível conectar a " + at(closed) + " (recusada)"},
        {"FTP unknown host", Server::Ftp, [&](T_CfgFtp& c) { c.v_ServidorFTP = unknown; },
         "Não foi possível encontrar o servidor " + unknown + " porta " +
             std::to_string(servers.ftp_port())},
        {"SFTP unknown host", Server::SftpPassword, [&](T_CfgFtp& c) { c.v_ServidorFTP = unknown; },
         "Não foi possível encontrar o servidor " + unknown + " porta " +
             std::to_string(servers.sftp_password_port())},
        {"FTPS certificate not trusted", Server::FtpsImplicit,
         [](T_CfgFtp& c) { c.tls_ca_file.clear(); },
         "Certificado de " + at(servers.implicit_port()) + " não confiável"},
        {"FTP wrong password", Server::Ftp, [](T_CfgFtp& c) { c.v_PasswordFtp = "errada"; },
         "Usuário ou senha recusados por " + at(servers.ftp_port())},
        // An FTP server answers the SSH greeting with an FTP error and hangs up.
        {"SFTP to a server that speaks FTP", Server::SftpPassword,
         [&](T_CfgFtp& c) { c.v_FtpPort = servers.ftp_port(); },
         "Negociação SSH: " + at(servers.ftp_port()) + " encerrou a conexão"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        T_CfgFtp cfg = config_for(c.server);
        c.change(cfg);
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        ASSERT_FALSE(connect(comp, cfg, rec, msg));
        ASSERT_EQ(msg.rfind(c.start + ": ", 0), 0u) << msg;
        // The two extra characters are the colon and the space; at least one more must follow,
        // whatever the library's wording is.
        EXPECT_GT(msg.size(), c.start.size() + 2) << "the library's text follows ours";
    }
}

TEST(SftpClient, HostKeysMustBeKnownAndUnchanged) {
    auto& servers = FtpServers::get();
    test::TempDir dir;
    const int port = servers.sshd_port();
    // A file that exists but lists no key: the server must count as unknown, not as accepted on
    // first sight.
    test::write_text(dir.file("vazio"), "");
    // Another key of the same type under the server's name.
    const std::string pub = test::read_text(servers.client_key() + ".pub");
    // A known_hosts line is the host, the key type and the key, with the host in brackets when a
    // port goes with it. The search for the second space keeps the first two fields of the public
    // key file and drops its comment: "type key comment" becomes "type key". The client's own key
    // thus stands where the server's should be.
    test::write_text(dir.file("outro"), "[127.0.0.1]:" + std::to_string(port) + " " +
                                            pub.substr(0, pub.find(' ', pub.find(' ') + 1)) + "\n");
    struct Case {
        std::string file;
        const char* expected;
    } cases[] = {{dir.file("vazio"), "Chave do servidor SSH desconhecida"},
                 {dir.file("outro"), "Chave do servidor SSH mudou"}};
    for (const auto& c : cases) {
        T_CfgFtp cfg = config_for(Server::SftpKey);
        cfg.ssh_known_hosts = c.file;
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        EXPECT_FALSE(connect(comp, cfg, rec, msg));
        EXPECT_EQ(msg.rfind(c.expected, 0), 0u) << msg;
        EXPECT_NE(msg.find("conexão recusada"), std::string::npos);
        ASSERT_FALSE(rec.errors.empty());
        // The operator's line goes further than msg: it names the very file in use and the setting
        // that would point to another.
        EXPECT_NE(rec.errors.back().find("registre sua chave em " + c.file +
                                         " ou indique outro arquivo em FtpSSH/ArquivoKnownHosts"),
                  std::string::npos)
            << rec.errors.back();
    }
}

TEST(SftpClient, LogsOnThroughTheAgentAndRefusesAWrongPassPhrase) {
    T_CfgFtp cfg = config_for(Server::SftpKey);
    // With no key file and the agent as the only allowed way, a success can have come from nothing
    // but the agent.
    cfg.v_PrivateKeyPath.clear();
    cfg.v_AuthModes = set_bit(amPubKeyAgent);
    {
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        EXPECT_TRUE(connect(comp, cfg, rec, msg)) << msg;
    }
    // Starts again from the full settings, since those above were stripped for the agent;
    // otherwise the wrong pass phrase would never be tried.
    cfg = config_for(Server::SftpKey);
    cfg.v_PassPhrase = "errada";
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    EXPECT_FALSE(connect(comp, cfg, rec, msg));
    EXPECT_EQ(msg, "SSH Autorização falhou");
    // The recorder answers yes to this event, and the connect still fails: the owner can allow
    // going on, but cannot turn a refused logon into a valid one.
    EXPECT_EQ(rec.security, std::vector<std::string>{"SSH Autorização falhou"});
}

TEST(SftpClient, KeyboardInteractiveLoginAnswersThePromptAndNeverLogsTheAnswer) {
    const fs::path on_server = FtpServers::get().keyboard_root();
    const std::string content = random_bytes(300 * 1024 + 5, 11);
    test::write_text((on_server / "do-servidor.bin").string(), content);
    struct Case {
        const char* answer;
        bool logs_in;
    } cases[] = {{FtpServers::kKeyboardAnswer, true}, {"resposta-errada-3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        T_CfgFtp cfg = config_for(Server::SftpKeyboard);
        // The answer to the prompt is taken from the password setting.
        cfg.v_PasswordFtp = c.answer;
        test::TempDir local;
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        ASSERT_EQ(connect(comp, cfg, rec, msg), c.logs_in) << msg;
        if (c.logs_in) {
            // The three extra letters make the upload differ from the file already on the server,
            // so the two transfers cannot be confused.
            test::write_text(local.file("ida.bin"), content + "ida");
            comp.Put(local.file("ida.bin"), "", false, true);
            EXPECT_EQ(test::read_text((on_server / "ida.bin").string()), content + "ida");
            comp.Get("do-servidor.bin", local.file("volta.bin"), false, false);
            EXPECT_EQ(test::read_text(local.file("volta.bin")), content);
            comp.Disconnect();
        } else {
            EXPECT_EQ(msg, "SSH Autorização falhou");
            EXPECT_EQ(rec.security, std::vector<std::string>{"SSH Autorização falhou"});
        }
        // Everything the component reported, in both the accepted and the refused case, is
        // searched for the answer. The returned message is checked separately after the loop.
        for (const auto* lines : {&rec.info, &rec.progress, &rec.security, &rec.errors}) {
            for (const auto& line : *lines) {
                EXPECT_EQ(line.find(c.answer), std::string::npos) << line;
            }
        }
        EXPECT_EQ(msg.find(c.answer), std::string::npos);
    }
}

TEST(SftpClient, UnsafeListedNamesAreSkippedWithAnErrorLine) {
    const std::string folder = own_folder("nomes-perigosos");
    const fs::path on_server = FtpServers::get().home() / folder;
    test::write_text((on_server / "normal.txt").string(), "1");
    // A line break is legal in a file name on Linux, so the file is created straight on disk and
    // the client first meets it in the listing.
    test::write_text((on_server / "linha\nquebrada.txt").string(), "2");
    T_CfgFtp cfg = config_for(Server::SftpKey);
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    ASSERT_TRUE(connect(comp, cfg, rec, msg)) << msg;
    comp.ChangeDir(folder);
    comp.List("*.txt", false);
    ASSERT_EQ(comp.DirectoryListing().size(), 1u);
    EXPECT_EQ(comp.DirectoryListing()[0].FileName, "normal.txt");
    // The skipped name is kept as it is, line break included, so the owner can tell which file was
    // passed over.
    EXPECT_EQ(comp.SkippedNames(), std::vector<std::string>{"linha\nquebrada.txt"});
    // In the log the line break appears as "|", so one odd name cannot split an entry into two
    // lines.
    EXPECT_NE(std::find(rec.info.begin(), rec.info.end(),
                        "Error info: Nome remoto inválido ignorado: \"linha|quebrada.txt\""),
              rec.info.end());
}

TEST(SftpClient, ProgressPassesFirstAndLastEventsAndChangeDirChecksSymlinks) {
    const std::string folder = own_folder("progresso");
    const fs::path on_server = FtpServers::get().home() / folder;
    fs::create_directories(on_server / "real");
    // The link leads to "real" beside it: the path asked for ends in "atalho", the one the server
    // reports in "real".
    fs::create_directory_symlink(on_server / "real", on_server / "atalho");
    test::TempDir local;
    test::write_text(local.file("dados.bin"), random_bytes(5 * 1024 * 1024, 9));
    tr::TSecureFtpOmbComp comp;
    Recorder rec(comp);
    std::string msg;
    ASSERT_TRUE(connect(comp, config_for(Server::SftpKey), rec, msg)) << msg;
    comp.ChangeDir(folder);
    comp.Put(local.file("dados.bin"), "", true, true);
    // 5 MiB are 5,242,880 bytes. With the interval left as it is, just the first and last events
    // pass, however many blocks are sent.
    ASSERT_EQ(rec.progress.size(), 2u);
    EXPECT_EQ(rec.progress[0], "Transferindo... 0/5242880");
    EXPECT_EQ(rec.progress[1], "Transferindo... 5242880/5242880");
    comp.SetMinProgressInterval(0);
    comp.Get("dados.bin", local.file("volta.bin"), false, false);
    // Two events are still there from the upload, so the download has to add at least three: with
    // the interval at 0, those in between pass as well.
    EXPECT_GT(rec.progress.size(), 4u);

    // The server resolves the link: the folder reached is not the one asked for.
    const std::string base = comp.CurrentDirectory();
    EXPECT_THROW(comp.ChangeDir(base + "/atalho"), tr::FtpError);
    // A real folder passes the same check, and the trailing slash is dropped before comparing.
    // Both paths are absolute, so the failed change before has no influence.
    comp.ChangeDir(base + "/real/");
    EXPECT_EQ(comp.CurrentDirectory(), base + "/real");
}

// Downloads one after another, each asking for its size with its first reads and leaving its
// close to be answered with the next request: every file arrives whole whatever its size (empty,
// around libssh2's 30,000-byte read, past the first 1 MiB window), a missing one between them
// fails alone, and each can be renamed and removed right after it arrived.
TEST(SftpClient, DownloadsBackToBackArriveWholeAndLeaveNothingOpen) {
    // 29999, 30000 and 30001 lie on both sides of one read, so a file that ends exactly on its
    // border is covered. The small file after the largest shows whether anything of the large one
    // is left over.
    const std::vector<std::size_t> sizes = {0, 1, 4096, 29999, 30000, 30001, 65536, 1048576 + 3, 5};
    for (Server server : {Server::SftpKey, Server::SftpPassword, Server::FaultSftp}) {
        SCOPED_TRACE(static_cast<int>(server));
        // The faulty server has a folder of its own and is used here with no fault set, as one
        // more ordinary server.
        const fs::path root = server == Server::FaultSftp ? FtpServers::get().fault_sftp_root()
                                                          : FtpServers::get().home();
        const std::string folder = "em-sequencia";
        // The two other links share home() and this folder name, so what the round before left
        // behind has to go first.
        fs::remove_all(root / folder);
        fs::create_directories(root / folder / "pasta");
        std::vector<std::string> contents;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // A seed for each file, so an answer meant for one file but given to another shows as
            // different content.
            contents.push_back(random_bytes(sizes[i], static_cast<unsigned>(i + 40)));
            test::write_text((root / folder / ("f" + std::to_string(i) + ".bin")).string(),
                             contents.back());
        }
        test::TempDir local;
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        ASSERT_TRUE(connect(comp, config_for(server), rec, msg)) << msg;
        comp.ChangeDir(folder);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            comp.Get(name, local.file(name), false, false);
            const std::string got = test::read_text(local.file(name));
            EXPECT_EQ(got.size(), sizes[i]) << name;
            // Compared as a plain truth value, so a failure prints the name and not a megabyte of
            // binary data.
            EXPECT_TRUE(got == contents[i]) << name << " differs";
            EXPECT_EQ(comp.BytesTransferred(), static_cast<std::int64_t>(sizes[i])) << name;
            // The two failing names come between the files of 29,999 and 30,000 bytes, so the
            // session must carry on correctly after both kinds of error.
            if (i == 3) {
                // A name that is missing fails at its open; a folder, on OpenSSH, only at its
                // first read, with its size asked: the next file must not get that answer.
                for (const std::string bad : {"ausente.bin", "pasta"}) {
                    EXPECT_THROW(comp.Get(bad, local.file(bad), false, false), tr::FtpError);
                    EXPECT_FALSE(fs::exists(local.file(bad)));
                }
            }
            // Files 0, 2, 4, 6 and 8 are renamed and deleted at once, while the close of the
            // download may still be unanswered; the odd ones stay for the count at the end.
            if (i % 2 == 0) {
                comp.Rename(name, name + ".feito");
                comp.DeleteFile(name + ".feito");
            }
        }
        comp.List("*.bin", true);
        // 9 / 2 rounds down to 4: files 1, 3, 5 and 7.
        EXPECT_EQ(comp.DirectoryListing().size(), sizes.size() / 2);
        comp.Disconnect();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const fs::path on_server = root / folder / ("f" + std::to_string(i) + ".bin");
            EXPECT_EQ(fs::exists(on_server), i % 2 == 1) << on_server;
        }
        // The two failed downloads were told by exceptions; they must not appear in the
        // controller's error log as well.
        EXPECT_TRUE(rec.errors.empty());
    }
}

// Uploads into a full disk: whether the whole file went with the close right behind its writes
// (a small one) or over many windows, the server's refusal of a write fails the upload, and the
// session goes on for the next file once there is room.
TEST(SftpClient, UploadsIntoAFullDiskFailAndTheSessionGoesOn) {
    for (Server server : {Server::SftpKey, Server::SftpPassword}) {
        SCOPED_TRACE(static_cast<int>(server));
        const std::string folder =
            own_folder("disco-cheio-" + std::to_string(static_cast<int>(server)));
        const fs::path full = FtpServers::get().home() / folder / "cheio";
        // 256 KiB hold the 4,096-byte file easily, but not the one of 3 MiB, which has to run out
        // of room midway.
        test::SmallTmpfs disk(full.string(), 256 * 1024);
        // The skip leaves the whole test, not just this round, so the second server is not tried
        // either.
        if (!disk.mounted()) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        test::TempDir local;
        const std::string small = random_bytes(4096, 3);
        test::write_text(local.file("pequeno.bin"), small);
        test::write_text(local.file("grande.bin"), random_bytes(3 * 1024 * 1024, 4));
        tr::TSecureFtpOmbComp comp;
        Recorder rec(comp);
        std::string msg;
        ASSERT_TRUE(connect(comp, config_for(server), rec, msg)) << msg;
        comp.ChangeDir(folder + "/cheio");
        EXPECT_THROW(comp.Put(local.file("grande.bin"), "", true, true), tr::FtpError);
        // Gives back the room taken by whatever part of the large file arrived, directly on disk.
        // It is no error if nothing was left there.
        fs::remove(full / "grande.bin");
        // With the room used up again, even the small file cannot be stored; its few bytes are the
        // case where the refusal may come back only together with the close.
        disk.fill();
        EXPECT_THROW(comp.Put(local.file("pequeno.bin"), "", true, true), tr::FtpError);
        disk.release();
        // The same session and the same name as the failed attempt. Overwriting is asked for, so
        // an empty or partial file left from it does not stand in the way.
        comp.Put(local.file("pequeno.bin"), "", true, true);
        EXPECT_TRUE(test::read_text((full / "pequeno.bin").string()) == small);
        // The session's current folder lies inside the small disk, so the session ends before the
        // disk object does at the end of the round.
        comp.Disconnect();
    }
}

TEST(FreezeMonitor, AConnectThatHangsEndsTheProcessWith999) {
    // In this style the child is a plain fork that runs the block at once, so it has the settings
    // and the server prepared below. The "threadsafe" style would start the binary again and run
    // the test up to that point once more.
    GTEST_FLAG_SET(death_test_style, "fast");
    T_CfgFtp cfg = config_for(Server::Ftp);
    cfg.v_FtpPort = FtpServers::get().scripted_port("stall");
    // Both limits are 30 s, far beyond the monitor's 300 ms, so the connect cannot fail by itself
    // before the monitor acts.
    cfg.v_ConnectTimeout = 30000;
    cfg.v_LimiteTempoLeitura = 30000;
    // A process hands on only the low 8 bits of its exit code, so the expected value is cut the
    // same way: 999 would arrive as 231. If the connect returned, the block would end with code 0
    // and the test would fail.
    EXPECT_EXIT(
        {
            tr::TSecureFtpOmbComp comp;
            comp.SetActiveMonitorFreeze(true);
            comp.SetTimeOutMonitorFreeze(300);
            int asked = 0;
            comp.OnTimeOutMonitorFreeze = [&asked](const tr::TThreadMonitorFreeze&, bool& go_on) {
                // The first question makes the count 1 and is answered yes, the second makes it 2
                // and is answered no. The process therefore ends after two periods, about 600 ms,
                // which also shows that a yes really grants another one.
                go_on = ++asked < 2; // wait one more period, then give up
            };
            std::string msg;
            std::mutex lock;
            f_Ftp_Conecta(comp, cfg, msg, lock, {});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(tr::kFreezeExitCode & 0xFF), "");
}

} // namespace
} // namespace qorvex::agent
