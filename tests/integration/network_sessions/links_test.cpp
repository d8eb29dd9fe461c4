// A hostile local user in the folders the network sessions watch (sending, partial-files, loose
// request and receiving folders): a symbolic link planted there is never sent, read as a request,
// written through, moved or deleted; one line names it; the file it points at is left as it was.
// And a delivered file whose name looks like an old reception temporary survives a restart.

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "agent/sessions/interrupted_receptions.h"
#include "agent/sessions/loose_downloads.h"
#include "agent/sessions/loose_uploads.h"
#include "agent/sessions/network_downloads.h"
#include "agent/sessions/network_uploads.h"
#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "session_test_kind.h"
#include "shared/ini.h"
#include "shared/scrambler.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using qorvex::test::read_text;
using qorvex::test::write_text;

// The first four characters, "!!! ", are dropped with substr(4) where the tests look for this
// text, because it can also stand inside a longer error line after that line's own "!!! ". It ends
// in a colon and a space, so the refused path can be appended directly.
constexpr const char* kRecusado = "!!! Recusado: não é um arquivo comum (link simbólico, pasta ou "
                                  "dispositivo) ou foi trocado após a listagem: ";

// The names waiting at the service for user whose names start with prefix.
std::vector<std::string> waiting_for(const std::string& user, const std::string& prefix) {
    // Uses a session of its own, logged on as the receiver, so the answer comes from the service
    // and not from anything the agent under test remembers.
    quorvanel::TCustomQuorvanelApi api;
    EXPECT_EQ(qorvex::test::logon(api, user), rc::ok);
    std::vector<std::string> names;
    api.IdConsulta = 0;
    // Each successful call delivers one name in NomeArquivo, and Continua tells whether another
    // call is worth making. The loop ends on whichever comes first, a result other than ok or no
    // continuation, so a query that finds nothing gives an empty list.
    while (api.f_ConsultaArquivos(quorvanel::upper_name(user), "", prefix + "*", 0, 0, 6, 0, 0,
                                  false, 0, false, 0, "", 0, 0, 6, false, 0, false, 0,
                                  0) == rc::ok) {
        names.push_back(api.NomeArquivo);
        if (!api.Continua) {
            break;
        }
    }
    return names;
}

// Neither call follows the link, so this holds for a link whose target is missing too. The target
// is compared as the text stored in the link, which means a link rewritten to another spelling of
// the same file counts as changed.
bool is_link_to(const std::string& path, const std::string& target) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec)) && fs::read_symlink(path, ec) == target;
}

// Gives each test a random name prefix and a secret file for links to point at. The service is
// shared, so the prefix is what lets a test ask for its own files alone.
class LinksTest : public SessionFixture {
protected:
    // The default identity is ana, the sender. Tests that receive call receive_as_carla() first to
    // replace it.
    void SetUp() override {
        prefix = "k" + std::to_string(std::random_device{}()) + "-";
        configure([](t_CfgMonGenerico& cfg) {
            cfg.v_SupMsgPrev = false;
            cfg.v_NomeCfgQuorvanel = (qorvex::test::shared().work / "cfg-ana" / "api.ini").string();
            cfg.v_ContextoQuorvanelLogon = "ACME";
            cfg.v_UsuarioQuorvanelLogon = "ana";
            cfg.v_SenhaQuorvanelLogon = "senha-ana";
        });
        // The content is compared again at the end of the tests that plant links to it, which
        // shows that nothing was written through a link.
        secret = dir.file("secret.txt");
        write_text(secret, "root:segredo:19000:0:99999:7:::\n");
        ::chmod(secret.c_str(), 0600);
    }

    std::string errors() const { return read_text(activity.data_folder + "Erros.log"); }
    std::string events(int kind) const {
        return read_text(activity.data_folder + "Eventos" + std::to_string(kind) + ".log");
    }
    // Ends with a slash, so request file names are appended as they are.
    std::string pending() const { return activity.data_folder + "Avulsos/Executando/Uploads/"; }

    // Prepares the sending and partial-files folders but only fills in the structure; the caller
    // still has to store the task in the configuration before a session can use it.
    void upload_task(t_CfgTarefaEspecifica& t) {
        t.v_ExecutarTxQuorvanel = true;
        t.v_DiretorioUploads = dir.file("up");
        t.v_UsarSubpastaTarefaUp = sbtNao;
        t.v_RefArq = "*.*";
        t.v_DestinoParaUpload = "BETA";
        // The "enviados" folder is deliberately not created with the others. Files go there after
        // a successful upload, so the tests take its absence as proof that nothing was moved.
        t.v_CfgMovAposOpUploadQrv = {auMove, "", dir.file("enviados"), 0};
        t.v_TratParciais = true;
        t.v_RefParciais = dir.file("parciais") + "/*.*";
        fs::create_directories(dir.file("up"));
        fs::create_directories(dir.file("parciais"));
    }

    // Replaces the settings file, user and password and leaves the other settings alone, the ACME
    // context among them.
    void receive_as_carla() {
        configure([](t_CfgMonGenerico& cfg) {
            cfg.v_NomeCfgQuorvanel =
                (qorvex::test::shared().work / "cfg-carla" / "api.ini").string();
            cfg.v_UsuarioQuorvanelLogon = "carla";
            cfg.v_SenhaQuorvanelLogon = "senha-carla";
        });
    }

    // CARLA's task receiving the files the mask names into "in".
    t_CfgTarefaEspecifica download_task(const std::string& mask) {
        // The filters select files addressed to CARLA whose name fits the mask. Tests pass a mask
        // built from their own prefix, so files left at the service by others aren't received.
        t_CfgTarefaEspecifica t;
        t.v_ExecutarRxQuorvanel = true;
        t.v_DiretorioDecifrados = dir.file("in");
        t.v_UsarSubpastaTarefaDn = sbtNao;
        t.v_FiltroDestino = "CARLA";
        t.v_FiltroRefArq = mask;
        t.v_FiltroStatusDest = 2;
        t.v_FiltroFlagData = 6;
        t.v_FiltroFlagDataExclusao = 6;
        return t;
    }

    void upload_request(const std::string& file, const std::string& named) {
        fs::create_directories(pending());
        // The credentials are encoded with a key that contains the bare file name and the
        // receiver, so Auth fits only a request for that name. The folder plays no part: for
        // /a/b/real.txt the key begins with real.txt. The key has the receiver in upper case
        // although the Destino field is written in lower case.
        const std::string key = fs::path(named).filename().string() + "0" + "" + "CARLA";
        const std::map<std::string, std::string> keys{
            {"Nome", named},
            {"Destino", "carla"},
            {"Auth", encode_scrambled_text("ACME;ana;senha-ana", p_ChaveDeTexto(key))}};
        for (const auto& [k, v] : keys) {
            // A failed assertion here leaves only this function; the calling test goes on and
            // fails at its own checks.
            ASSERT_TRUE(f_GravaIni(file, "Arquivo", k, v));
        }
    }

    std::string prefix;
    std::string secret;
};

// Each folder role of the sending kinds, with a link to a file only the agent may read planted
// where a file to send would be.
TEST_F(LinksTest, NoLinkInASendingFolderIsSentMovedOrDeleted) {
    // One row per folder role: the link to plant, what it points at, how to run the session that
    // meets it, and the user who would get the file if it were sent.
    struct Case {
        const char* role;
        std::string link;
        std::string target;
        std::function<void()> activate;
        const char* receiver;
        // Named once, not at every activation (a request naming a link fails like one naming a
        // missing file, every time).
        bool once = true;
    };
    t_CfgTarefaEspecifica tarefa;
    upload_task(tarefa);
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", tarefa));
    // Each activation builds a new session object, so whatever keeps a refused link from being
    // named a second time has to outlast the session.
    auto uploads = [&] {
        TTratUploadsEspecificos sessao(*controller);
        sessao.p_TrataSessao();
    };
    auto loose_uploads = [&] {
        TTratUploadsAvulsos sessao(*controller);
        sessao.p_AtivarTratador();
    };
    // A real request elsewhere, reached only through the link UA2.ini.
    write_text(dir.file("real.txt"), "pedido");
    // The request is complete and names an ordinary file, so the link to it can only be refused
    // for being a link. If it were followed, real.txt would reach carla, which is checked after
    // the loop.
    upload_request(dir.file("real-UA.ini"), dir.file("real.txt"));
    const Case cases[] = {
        {"sending folder", dir.file("up/" + prefix + "shadow.txt"), secret, uploads, "beta"},
        {"partial-files folder", dir.file("parciais/" + prefix + "parcial.txt"), secret, uploads,
         "beta"},
        {"file named by a loose request", dir.file(prefix + "avulso.txt"), secret,
         [&] {
             // The request is written again at each activation, so the second run has one to
             // handle whatever the first did with it.
             upload_request(pending() + "UA1.ini", dir.file(prefix + "avulso.txt"));
             loose_uploads();
         },
         "carla", false},
        {"loose request file", pending() + "UA2.ini", dir.file("real-UA.ini"), loose_uploads,
         "carla"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        fs::create_directories(fs::path(c.link).parent_path());
        fs::create_symlink(c.target, c.link);
        const std::string& link = c.link;
        c.activate();
        // The second run checks that the link is still refused and left in place, and, where once
        // is set, that its line isn't repeated.
        c.activate();
        EXPECT_TRUE(is_link_to(link, c.target)) << "the link stays where it was";
        const std::string log = errors();
        // The log grows through all the cases, but the searched text ends with this case's own
        // link path, so lines from earlier cases don't match.
        const std::size_t first = log.find(std::string(kRecusado).substr(4) + link);
        EXPECT_NE(first, std::string::npos) << log;
        if (c.once) {
            EXPECT_EQ(log.find(std::string(kRecusado).substr(4) + link, first + 1),
                      std::string::npos)
                << log;
        }
        EXPECT_TRUE(waiting_for(c.receiver, prefix).empty());
        // Removes the link itself, not its target, so the next case starts without it.
        fs::remove(link);
    }
    EXPECT_EQ(read_text(secret), "root:segredo:19000:0:99999:7:::\n");
    // This file's name lacks the random prefix, so the query inside the loop can't see it and it
    // needs one of its own.
    EXPECT_TRUE(waiting_for("carla", "real").empty());
    EXPECT_FALSE(fs::exists(dir.file("enviados")));
    EXPECT_FALSE(fs::exists(activity.data_folder + "Avulsos/Concluidos/Uploads/UA2.ini"));
}

// Puts something else under the file's name once the session has looked at it, just before the
// control opens it: a link to the secret, or a second name of the secret itself.
class TTratTrocaArquivo : public TTratUploadsEspecificos {
public:
    TTratTrocaArquivo(TAgenteTratador& controller, std::function<void(const std::string&)> troca)
        : TTratUploadsEspecificos(controller), v_Troca(std::move(troca)) {}
    // Uses the event line that announces a file as the signal for the swap. The exchange is
    // finished before this call returns to the session, so the session goes on with a path that
    // now names something else.
    void p_LinhaEvento(bool erro, const std::string& linha, const std::string& sistema,
                       bool progresso, bool temp) override {
        if (linha.rfind("-- Adiciona arquivo: ", 0) == 0) {
            // The announcing text is 21 characters long, its final space included, and the rest of
            // the line is the path: "-- Adiciona arquivo: /x/up/a.txt" gives /x/up/a.txt.
            const std::string path = linha.substr(21);
            // The name has to be free first, since creating a symbolic or hard link fails when
            // something already exists there.
            fs::remove(path);
            v_Troca(path);
        }
        TTratUploadsEspecificos::p_LinhaEvento(erro, linha, sistema, progresso, temp);
    }
    std::function<void(const std::string&)> v_Troca;
};

TEST_F(LinksTest, AFileSwappedAfterTheListingIsNotSent) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> swap;
        int code;
    };
    // The two swaps end in different codes. A symbolic link can be told by its type, but a hard
    // link to the secret is an ordinary file in every respect, so it can only be noticed as not
    // being the file that was listed.
    const Case cases[] = {
        {"link", [&](const std::string& path) { fs::create_symlink(secret, path); },
         rc::file_not_found},
        {"second name of another file",
         [&](const std::string& path) { fs::create_hard_link(secret, path); },
         rc::changed_while_sent},
    };
    t_CfgTarefaEspecifica tarefa;
    upload_task(tarefa);
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", tarefa));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("up/" + prefix + "trocado.txt");
        write_text(path, "comum");
        TTratTrocaArquivo sessao(*controller, c.swap);
        sessao.p_TrataSessao();
        // The path appears twice in the expected line, once in the error's own text and once at
        // the end of the refusal: "!!! Erro N no envio de PATH: Recusado: ...: PATH".
        EXPECT_NE(errors().find("!!! Erro " + std::to_string(c.code) + " no envio de " + path +
                                ": " + std::string(kRecusado).substr(4) + path),
                  std::string::npos)
            << errors();
        EXPECT_TRUE(waiting_for("beta", prefix).empty());
        EXPECT_FALSE(fs::exists(dir.file("enviados")));
        // Looks at the entry itself without following it, so it holds for the symbolic link and
        // for the hard link: whatever was swapped in is neither moved nor deleted.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
        // Both cases use the same path, so it is freed before the next ordinary file is written
        // there. Without this, write_text could write through the link into the secret.
        fs::remove(path);
    }
    EXPECT_EQ(read_text(secret), "root:segredo:19000:0:99999:7:::\n");
}

// A link planted under the name of a file being received is neither written through nor kept as
// "the existing file"; the file waits at the service.
TEST_F(LinksTest, NoReceptionWritesThroughALinkPlantedUnderItsName) {
    receive_as_carla();
    // The sender has a separate session here, because the agent itself is now configured as carla.
    quorvanel::TCustomQuorvanelApi ana;
    ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    const std::string name = prefix + "r.txt";
    write_text(dir.file(name), "conteúdo do remetente");
    ASSERT_EQ(
        ana.f_AdicionaArquivo(dir.file(name), "d", "", "CARLA", 0, "", "", false, false, 0, 0),
        rc::ok);
    // The loose request below has to carry this number, both as a field and in the key of its
    // credentials.
    const std::string isn = std::to_string(ana.IsnArquivo);
    t_CfgTarefaEspecifica tarefa = download_task(prefix + "*");
    // The task is told to tolerate a file that already exists, so the test also covers the setting
    // under which a link could most easily pass for one.
    tarefa.v_IgnoraErroArqRxJaExistente = true;
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", tarefa));

    struct Case {
        const char* kind;
        std::string folder;
        std::function<void()> receive;
    };
    // Both cases go after the one file ana sent, in different folders. The first must leave it
    // waiting at the service, or the second would have nothing to receive.
    const Case cases[] = {
        {"network downloads", dir.file("in"),
         [&] {
             TTratDownloads sessao(*controller);
             sessao.p_AtivarTratador();
         }},
        {"loose downloads", dir.file("avulsos"),
         [&] {
             const std::string request =
                 activity.data_folder + "Avulsos/Executando/Downloads/DA1.ini";
             fs::create_directories(fs::path(request).parent_path());
             // The key joins file name, number, sender and receiver, with both users in upper
             // case, while the fields written below have them in lower case. A change to any of
             // the four makes the credentials unreadable for the request.
             const std::string auth = encode_scrambled_text(
                 "ACME;carla;senha-carla", p_ChaveDeTexto(name + isn + "ANA" + "CARLA"));
             for (const auto& [k, v] :
                  std::map<std::string, std::string>{{"Nome", name},
                                                     {"ISN", isn},
                                                     {"Origem", "ana"},
                                                     {"Destino", "carla"},
                                                     {"PastaDest", dir.file("avulsos")},
                                                     {"Auth", auth}}) {
                 ASSERT_TRUE(f_GravaIni(request, "Arquivo", k, v));
             }
             TTratDownloadsAvulsos sessao(*controller);
             sessao.p_AtivarTratador();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::create_directories(c.folder);
        const std::string link = c.folder + "/" + name;
        fs::create_symlink(secret, link);
        c.receive();
        EXPECT_TRUE(is_link_to(link, secret));
        EXPECT_NE(errors().find("!!! Erro 129 "), std::string::npos) << errors();
        // The refusal ends with the link's full path, which ties it to this case's folder.
        EXPECT_NE(errors().find(std::string(kRecusado).substr(4) + link), std::string::npos);
    }
    EXPECT_EQ(read_text(secret), "root:segredo:19000:0:99999:7:::\n");
    // Exactly one entry: the two refused receptions neither used up the file nor left a second
    // copy.
    EXPECT_EQ(waiting_for("carla", prefix), std::vector<std::string>{name});
}

// No received file can bear a reception temporary's name; a delivered file named as the
// temporaries once were survives the clean-up after a restart, which removes only the agent's
// own temporaries.
TEST_F(LinksTest, ADeliveredFileWithATemporaryLookingNameSurvivesARestart) {
    receive_as_carla();
    quorvanel::TCustomQuorvanelApi ana;
    ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    fs::create_directories(dir.file("out"));
    // Skips the leading "k" and takes up to eight characters of the prefix, so the name differs
    // between runs: with k1234567890- it becomes .qvx-12345678abcdef01.part.
    const std::string legal = ".qvx-" + prefix.substr(1, 8) + "abcdef01.part";
    write_text(dir.file("out/" + legal), "entregue");
    ASSERT_EQ(ana.f_AdicionaArquivo(dir.file("out/" + legal), "d", "", "CARLA", 0, "", "", false,
                                    false, 0, 0),
              rc::ok);
    // Built from the same constants as the agent's real temporaries, so it follows them if they
    // change.
    const std::string own = std::string(quorvanel::reception_temporary_prefix) +
                            "0123456789abcdef" + quorvanel::reception_temporary_suffix;
    write_text(dir.file("out/" + own), "x");
    // This refusal is what lets the clean-up go by name: no sender can deliver a file that it
    // would later take for a leftover.
    EXPECT_EQ(ana.f_AdicionaArquivo(dir.file("out/" + own), "d", "", "CARLA", 0, "", "", false,
                                    false, 0, 0),
              rc::bad_file_name);

    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", download_task(legal)));
    {
        // The session ends with this block. The one built further down is a new object and stands
        // for the agent after its restart.
        TTratDownloads sessao(*controller);
        sessao.p_AtivarTratador();
    }
    const std::string delivered = dir.file("in/" + legal);
    ASSERT_EQ(read_text(delivered), "entregue") << errors();

    // As if received by an earlier run of the agent, beside temporaries of the agent's own.
    const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The delivered file and the three entries planted beside it are all dated an hour back, so a
    // recent time can't be the reason why any of them is spared.
    fs::last_write_time(delivered, earlier);
    const std::string leftover = dir.file("in/" + own);
    write_text(leftover, "metade");
    fs::last_write_time(leftover, earlier);
    // Has the same form of name and the same age as the leftover, so the owner is what sets it
    // apart.
    const std::string foreign = dir.file("in/") + quorvanel::reception_temporary_prefix +
                                "fedcba9876543210" + quorvanel::reception_temporary_suffix;
    write_text(foreign, "de outro usuário");
    fs::last_write_time(foreign, earlier);
    // Giving a file to another user normally needs root, so without that privilege the test stops
    // here.
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    // A temporary's name on a link to the delivered file. A clean-up that followed it would reach
    // the delivered file, and one that went by name alone would remove the link.
    const std::string link = dir.file("in/") + quorvanel::reception_temporary_prefix +
                             "00000000ffffffff" + quorvanel::reception_temporary_suffix;
    fs::create_symlink(delivered, link);
    const struct timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0},
                                            {::time(nullptr) - 3600, 0}};
    // Sets the access and modification times of the link itself. fs::last_write_time would follow
    // the link and change the delivered file instead, leaving the link looking new.
    ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), an_hour_ago, AT_SYMLINK_NOFOLLOW), 0);

    {
        TTratDownloads sessao(*controller);
        sessao.p_AtivarTratador();
    }
    EXPECT_EQ(read_text(delivered), "entregue");
    // Of the four old entries only this one goes: it has a temporary's name, is an ordinary file
    // and belongs to the user running the agent.
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(read_text(foreign), "de outro usuário");
    EXPECT_TRUE(fs::is_symlink(link));
    // The removal has to be named in the event log with the full path, and the check below makes
    // sure the delivered file never appears in such a line.
    EXPECT_NE(events(0).find("Removido temporário de recepção interrompida: " + leftover),
              std::string::npos);
    EXPECT_EQ(events(0).find("Removido temporário de recepção interrompida: " + delivered),
              std::string::npos);
}

} // namespace
} // namespace qorvex::agent::test
