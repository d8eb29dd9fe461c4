// Network uploads (session kind 1) against quorvaneld: ANA's task sends its upload folder to BETA.
// Files are sent with one and with several slots and leave the folder only once the service has
// them; partial files are moved in first without replacing a waiting file; companion files hold
// files back; a file gone between scan and send and a refused validation each end with their code,
// their line and their after-operation setting; a file the service already holds counts as sent.

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "agent/sessions/network_uploads.h"
#include "demo_agents.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "session_test_kind.h"
#include "shared/files.h"
#include "support/small_tmpfs.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using qorvex::test::read_text;
using qorvex::test::write_text;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What waits at the service for BETA: name -> content, for the names that start with prefix.
std::map<std::string, std::string> received_by_beta(const std::string& prefix,
                                                    const std::string& folder) {
    quorvanel::TCustomQuorvanelApi beta;
    EXPECT_EQ(qorvex::test::logon(beta, "beta"), rc::ok);
    beta.NaoMarcarComoRecebido = true;
    fs::create_directories(folder);
    std::map<std::string, std::string> found;
    for (const auto& [isn, name] : qorvex::test::waiting_for_beta(prefix + "*")) {
        EXPECT_EQ(beta.f_ObtemArquivo(isn, folder), rc::ok) << name;
        const std::string path = folder + "/" + name;
        found[name] = read_text(path);
        fs::remove(path);
    }
    return found;
}

class UploadsTest : public SessionFixture {
protected:
    void SetUp() override {
        prefix = "u" + std::to_string(std::random_device{}()) + "-";
        configure([](t_CfgMonGenerico& cfg) {
            cfg.v_NomeCfgQuorvanel = (qorvex::test::shared().work / "cfg-ana" / "api.ini").string();
            cfg.v_ContextoQuorvanelLogon = "ACME";
            cfg.v_UsuarioQuorvanelLogon = "ana";
            cfg.v_SenhaQuorvanelLogon = "senha-ana";
            cfg.v_SupMsgPrev = false;
        });
        tarefa.v_ExecutarTxQuorvanel = true;
        tarefa.v_DiretorioUploads = dir.file("up");
        tarefa.v_UsarSubpastaTarefaUp = sbtNao;
        tarefa.v_RefArq = "*.*";
        tarefa.v_DestinoParaUpload = "BETA";
        tarefa.v_DescricaoParaUpload = "enviado pela tarefa";
        fs::create_directories(up());
    }

    void save() { ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", tarefa)); }
    std::string up() const { return dir.file("up"); }
    // A file in the upload folder with content of its own (the service refuses the same name and
    // content twice).
    std::string drop(const std::string& name, const std::string& folder = {}) {
        const std::string path = (folder.empty() ? up() : folder) + "/" + prefix + name;
        write_text(path, name + " " + prefix);
        return path;
    }
    template <typename Sessao = TTratUploadsEspecificos>
    void activate() {
        save();
        Sessao sessao(*controller);
        sessao.p_TrataSessao();
    }
    std::map<std::string, std::string> at_beta() { return received_by_beta(prefix, dir.file("b")); }
    std::string events() const { return read_text(activity.data_folder + "Eventos1.log"); }
    std::string errors() const { return read_text(activity.data_folder + "Erros.log"); }

    std::string prefix;
    t_CfgTarefaEspecifica tarefa;
};

// Slots, and whether the sends run on the main thread ("SincronizarThreads").
class UploadsSlotsTest : public UploadsTest,
                         public ::testing::WithParamInterface<std::pair<int, bool>> {};

// Through the kind's own thread, as the agent runs it: every file arrives once, leaves the folder
// for the after-operation folder, and the panels' pieces carry the lines.
TEST_P(UploadsSlotsTest, EveryFileIsSentOnceAndMovedOnlyAfterTheService) {
    const auto [slots, sincronizar] = GetParam();
    configure([slots = slots, sincronizar = sincronizar](t_CfgMonGenerico& cfg) {
        cfg.v_QtdMaxSimult.fill(slots);
        cfg.v_SincronizarThreads = sincronizar;
        cfg.v_JanelasAtivacao.fill(sempre_aberta());
    });
    controller->set_session_thread_factory({});
    tarefa.v_CfgMovAposOpUploadQrv = {auMove, "", dir.file("enviados"), 0};
    save();
    std::vector<std::string> sent;
    for (int i = 0; i < 7; ++i) {
        sent.push_back(drop("f" + std::to_string(i) + ".txt"));
    }
    controller->v_UltimaAtivacao(1) = 0;

    run_check(1);

    EXPECT_TRUE(fs::is_empty(up()));
    const auto arrived = at_beta();
    ASSERT_EQ(arrived.size(), sent.size());
    for (const std::string& path : sent) {
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(arrived.at(name), read_text(dir.file("enviados/" + name))) << name;
    }
    const std::string log = events();
    EXPECT_TRUE(has(log, "*Referência upload: " + up() + "/*.*."));
    EXPECT_TRUE(has(log, "Enviar arquivo:" + sent[3] + "."));
    EXPECT_TRUE(has(log, "==> Envio OK: " + sent[3] + ". "));
    EXPECT_TRUE(has(log, "7 arquivos enviados."));
    EXPECT_EQ(errors(), "");
    const std::string panels = joined(pieces(1));
    EXPECT_TRUE(has(panels, "==> Envio OK: " + sent[6] + ". "));
    EXPECT_TRUE(has(panels, "<<<---- Concluiu ---->>>"));
    EXPECT_GT(controller->v_UltimaAtivacaoUploadsEspecificos, 0);
}

INSTANTIATE_TEST_SUITE_P(Slots, UploadsSlotsTest,
                         ::testing::Values(std::pair{1, false}, std::pair{4, false},
                                           std::pair{4, true}),
                         [](const auto& instance) {
                             return std::to_string(instance.param.first) + "Slots" +
                                    (instance.param.second ? "OnTheMainThread" : "");
                         });

TEST_F(UploadsTest, PartialFilesMoveInFirstAndCompanionsHoldFilesBack) {
    const std::string parciais = dir.file("parc");
    fs::create_directories(parciais);
    tarefa.v_TratParciais = true;
    tarefa.v_RefParciais = parciais + "/*.dat";
    tarefa.v_EnviarSe = true;
    tarefa.v_Ext1EnvSe = "dat";
    tarefa.v_Ext2EnvSe = "ok";
    tarefa.v_NaoEnviarSe = true;
    tarefa.v_Ext1NaoEnvSe = "TXT";
    tarefa.v_Ext2NaoEnvSe = "lock";
    drop("a.dat", parciais); // completed: sent in this same activation
    drop("a.OK");
    drop("b.dat"); // its companion never came
    const std::string c = drop("c.txt");
    drop("c.lock"); // still being handled
    drop("e.txt");
    // A partial file whose name still waits in the upload folder must not replace it.
    drop("w.dat");
    drop("w.ok");
    const std::string newer = parciais + "/" + prefix + "w.dat";
    write_text(newer, "mais novo");

    activate();

    std::map<std::string, std::string> arrived = at_beta();
    std::vector<std::string> names;
    for (const auto& entry : arrived) {
        names.push_back(entry.first.substr(prefix.size()));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"a.OK", "a.dat", "c.lock", "e.txt", "w.dat", "w.ok"}));
    EXPECT_EQ(arrived.at(prefix + "w.dat"), "w.dat " + prefix) << "the waiting file went out";
    EXPECT_EQ(read_text(newer), "mais novo") << "and the newer one is still there";

    const std::string log = events();
    EXPECT_TRUE(has(log, "Pesquisando pasta arquivos parciais."));
    EXPECT_TRUE(has(log, "*Referência upload (parciais): " + tarefa.v_RefParciais + "."));
    EXPECT_TRUE(has(log, "* Movendo " + parciais + "/" + prefix + "a.dat para " + up() + "/."));
    EXPECT_TRUE(has(log, "1 Arquivos parciais movidos para o diretório de transmissão para "
                         "Quorvanel."));
    EXPECT_TRUE(has(log, "1 erros ao tentar mover arquivos parciais para o diretório de "
                         "transmissão."));
    EXPECT_TRUE(has(errors(), "!!! Erro ao tentar mover " + newer + "para " + up() + "/."));
    EXPECT_TRUE(has(log, "Arquivo " + prefix + "b.dat não será enviado antes do " + prefix +
                             "b.ok ser colocado nesse diretório de saída..."));
    EXPECT_TRUE(has(log, "Arquivo " + prefix + "c.txt não será enviado antes do " + prefix +
                             "c.lock ser tratado..."));
    EXPECT_TRUE(fs::exists(c));
    EXPECT_TRUE(has(log, "6 arquivos enviados."));
}

// The protocol modes: by the context's rule (ANA x BETA -> 7), also when the task still holds the
// code of an earlier specific choice (the form keeps it), a named template, and a template that
// does not exist, which stops that file's send with the control's code.
TEST_F(UploadsTest, ProtocolFilesGoWithTheFileAndAFailedOneStopsTheSend) {
    struct Case {
        t_EnvioProtoc modo;
        int codigo;   // v_CodProtocoloEspecifico
        int esperado; // the template code BETA sees; -1: not sent
    };
    const Case cases[] = {{epConforme, 0, 7},
                          {epConforme, 12, 7},
                          {epConforme, 100000, 7},
                          {epEspecifico, 12, 12},
                          {epEspecifico, 99, -1}};
    // A temporary folder of this test's own, where the control writes the protocol files.
    const std::string temp = dir.file("tmp");
    fs::create_directories(temp);
    const char* old_tmpdir = std::getenv("TMPDIR");
    const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codigo);
        prefix = "p" + std::to_string(std::random_device{}()) + "-";
        tarefa.v_EnvioProtoc = c.modo;
        tarefa.v_CodProtocoloEspecifico = c.codigo;
        const std::string file = drop("protocolo.txt");

        activate();

        quorvanel::TCustomQuorvanelApi beta;
        ASSERT_EQ(qorvex::test::logon(beta, "beta"), rc::ok);
        beta.IdConsulta = 0;
        const int listed = beta.f_ConsultaArquivos("BETA", "", prefix + "*", 0, 2, 6, 0, 0, false,
                                                   0, false, 0, "", 0, 0, 6, false, 0, false, 0, 0);
        if (c.esperado < 0) {
            EXPECT_NE(listed, rc::ok) << "nothing sent";
            EXPECT_TRUE(fs::exists(file));
            EXPECT_TRUE(has(errors(), "[Erro na geração do protocolo: "));
            EXPECT_TRUE(has(errors(), ". Arquivo não será adicionado]."));
        } else {
            ASSERT_EQ(listed, rc::ok);
            EXPECT_EQ(beta.CodProtocolo, c.esperado);
            EXPECT_TRUE(has(events(), "-- Gera arquivo protocolo..."));
        }
    }
    if (old_tmpdir != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_TRUE(fs::is_empty(temp)) << "the protocol files were the session's to delete";
}

// A file still open for writing, or written less than the settle time ago, is left where it is,
// with nothing reported, until a later activation finds it settled and sends it whole.
TEST_F(UploadsTest, AFileStillBeingWrittenWaitsUntilItSettles) {
    tarefa.v_CfgMovAposOpUploadQrv = {auMove, "", dir.file("enviados"), 0};
    const std::string file = drop("crescendo.dat");
    const int writer = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    activate();
    ASSERT_EQ(::write(writer, " fim", 4), 4);
    ::close(writer);
    EXPECT_TRUE(at_beta().empty()) << "open for writing";

    configure([](t_CfgMonGenerico& cfg) { cfg.v_SegundosArquivoEstavel = 60; });
    activate();
    EXPECT_TRUE(at_beta().empty()) << "written less than the settle time ago";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(errors(), "");
    EXPECT_FALSE(has(events(), "Enviar arquivo:" + file));

    configure([](t_CfgMonGenerico& cfg) { cfg.v_SegundosArquivoEstavel = 0; });
    activate();
    const auto arrived = at_beta();
    ASSERT_EQ(arrived.size(), 1U);
    EXPECT_EQ(arrived.begin()->second, "crescendo.dat " + prefix + " fim");
    EXPECT_FALSE(fs::exists(file));
}

// Appends to the file once, between the snapshot taken before its send and the control's read.
class TTratAlteraDuranteEnvio : public TTratUploadsEspecificos {
public:
    using TTratUploadsEspecificos::TTratUploadsEspecificos;
    void p_LinhaEvento(bool erro, const std::string& linha, const std::string& sistema,
                       bool progresso, bool temp) override {
        if (!alterou && linha.rfind("-- Adiciona arquivo: ", 0) == 0) {
            alterou = true;
            std::ofstream(linha.substr(21), std::ios::app) << " e mais";
        }
        TTratUploadsEspecificos::p_LinhaEvento(erro, linha, sistema, progresso, temp);
    }
    bool alterou = false;
};

// What the service got is not the file: its copy is taken back, the file stays untouched and is
// not reported as sent, and the next activation sends it whole.
TEST_F(UploadsTest, AFileChangedDuringItsSendIsTakenBackAndSentWholeLater) {
    tarefa.v_CfgMovAposOpUploadQrv = {auMove, "", dir.file("enviados"), 0};
    const std::string file = drop("mudou.txt");

    activate<TTratAlteraDuranteEnvio>();

    EXPECT_TRUE(at_beta().empty()) << "the changed copy was removed at the service";
    EXPECT_EQ(read_text(file), "mudou.txt " + prefix + " e mais");
    EXPECT_FALSE(fs::exists(dir.file("enviados")));
    EXPECT_TRUE(
        has(errors(), "!!! Erro 159 no envio de " + file +
                          ": Arquivo alterado durante o envio, será enviado novamente: " + file));
    EXPECT_FALSE(has(events(), "==> Envio OK"));

    activate();

    const auto arrived = at_beta();
    ASSERT_EQ(arrived.size(), 1U);
    EXPECT_EQ(arrived.begin()->second, "mudou.txt " + prefix + " e mais");
    EXPECT_TRUE(fs::exists(dir.file("enviados/" + prefix + "mudou.txt")));
}

// Deletes the slot's file just before sending it.
class TTratPerdeArquivo : public TTratUploadsEspecificos {
public:
    using TTratUploadsEspecificos::TTratUploadsEspecificos;
    bool f_IncluiArquivo(TQrvResult& r, const std::string& tarefa,
                         const t_CfgTarefaEspecifica& cfg) override {
        fs::remove(r.v_NomeArquivo);
        return TTratUploadsEspecificos::f_IncluiArquivo(r, tarefa, cfg);
    }
};

// Kills and starts again its own service just before the third file: a service that keeps its
// sessions in memory then knows no token given before.
class TTratReiniciaServico : public TTratUploadsEspecificos {
public:
    TTratReiniciaServico(TAgenteTratador& controller, qorvex::test::ServerProcess& server)
        : TTratUploadsEspecificos(controller), server_(server) {}
    bool f_IncluiArquivo(TQrvResult& r, const std::string& tarefa,
                         const t_CfgTarefaEspecifica& cfg) override {
        if (++files_ == 3) {
            log_before_restart = server_.log();
            server_.kill_now();
            EXPECT_TRUE(server_.start());
        }
        return TTratUploadsEspecificos::f_IncluiArquivo(r, tarefa, cfg);
    }
    std::string log_before_restart;

private:
    qorvex::test::ServerProcess& server_;
    int files_ = 0;
};

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The files of one activation share one logged-on control: one logon for them all, and when the
// service drops the session (restarted between two files) one logon more, and the files go on.
TEST_F(UploadsTest, OneLogonServesTheFilesAndADroppedSessionGetsOneMore) {
    auto server = qorvex::test::own_server(dir.path() / "svc");
    ASSERT_TRUE(server->start()) << server->log();
    const std::string config = qorvex::test::client_config(
        dir.path() / "svc", "ana", server->port(), qorvex::test::shared().cert);
    configure([&config](t_CfgMonGenerico& cfg) {
        cfg.v_NomeCfgQuorvanel = config;
        cfg.v_QtdMaxSimult.fill(1);
    });
    tarefa.v_CfgMovAposOpUploadQrv = {auExclui, "", "", 0};
    for (int i = 0; i < 4; ++i) {
        drop("r" + std::to_string(i) + ".txt");
    }
    save();
    {
        TTratReiniciaServico sessao(*controller, *server);
        sessao.p_TrataSessao();
        EXPECT_EQ(count_of(sessao.log_before_restart, "logon ANA@ACME"), 1U)
            << sessao.log_before_restart;
    }
    EXPECT_TRUE(fs::is_empty(up())) << errors();
    EXPECT_EQ(count_of(events(), "==> Envio OK: "), 4U) << events() << errors();
    const std::string log = server->log();
    EXPECT_EQ(count_of(log, "logon ANA@ACME"), 2U) << log;
}

TEST_F(UploadsTest, AFileGoneBeforeItsSendEndsWithCode5) {
    const std::string gone = drop("sumiu.txt");

    activate<TTratPerdeArquivo>();

    EXPECT_TRUE(has(errors(), "!!! Erro 5 no envio de " + gone + ": Arquivo \"" + gone +
                                  "\" não encontrado."));
    EXPECT_TRUE(has(errors(), "!!! 1 Arquivos não enviados (Erros!!)."));
    EXPECT_FALSE(has(events(), "Abrindo sessão")) << "no logon for a missing file";
    EXPECT_TRUE(at_beta().empty());
}

TEST_F(UploadsTest, ARefusedValidationSendsNothingAndAppliesItsSetting) {
    const std::string script = dir.file("recusa.sh");
    write_text(script, "st=${1#/R:}\nprintf '[Status]\\nResultado=3\\n' > \"$st\"\n");
    tarefa.v_ProcAdicTxRxQuorvanel.v_Tx.v_Antes.v_PorCadaArquivo = {
        true, "/bin/sh " + script + " /R:" + dir.file("st.ini"), 0};
    tarefa.v_CfgMovAposOpErroValidacaoAntesUpQrv = {auMove, "", dir.file("recusados"), 0};
    tarefa.v_CfgMovAposOpUploadQrv = {auExclui, "", "", 0};
    const std::string file = drop("nota.xml");

    activate();

    EXPECT_TRUE(at_beta().empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_text(dir.file("recusados/" + prefix + "nota.xml")), "nota.xml " + prefix);
    EXPECT_TRUE(has(errors(), "!!! Erro 167 no envio de " + file + ": Arquivo " + file +
                                  " não foi validado, a transmissão não será realizada."));
    EXPECT_FALSE(has(events(), "Abrindo sessão"));
}

// The event log on a device that fills up: no file leaves the upload folder without its
// "Envio OK" line, the line that did not fit is not left torn for the next one to be glued onto,
// and once space returns every file goes, each with its line.
TEST_F(UploadsTest, AFullLogDeviceKeepsTheFilesUntilTheirLineIsWritten) {
    QORVEX_SMALL_LOG_TMPFS(logs, dir.file("logs"));
    const std::string log = logs.folder() + "/Eventos1.log";
    configure([&log](t_CfgMonGenerico& cfg) { cfg.v_ArqRelat[1] = log; });
    tarefa.v_CfgMovAposOpUploadQrv = {auMove, "", dir.file("enviados"), 0};
    const std::string first = drop("primeiro.txt");
    activate();
    ASSERT_TRUE(fs::exists(dir.file("enviados/" + prefix + "primeiro.txt")));

    // The device full, and other lines take the log's last page up to less than a line.
    logs.fill_behind(log);
    std::vector<std::string> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(drop("retido" + std::to_string(i) + ".txt"));
    }
    activate();
    for (const std::string& file : held) {
        EXPECT_TRUE(fs::exists(file)) << "moved without its line: " << file;
    }

    logs.release();
    activate();
    EXPECT_TRUE(fs::is_empty(up()));
    const std::string text = read_text(log);
    for (const std::string& file : held) {
        EXPECT_TRUE(fs::exists(dir.file("enviados/" + fs::path(file).filename().string())));
        EXPECT_TRUE(has(text, "==> Envio OK: " + file + ". ")) << text;
    }
    EXPECT_EQ(qorvex::test::torn_line(text), "");
}

// The service already holds the very bytes (a send whose answer the agent never saw, or the same
// file dropped again), in both body forms: a delivery, not an error left to repeat at every
// activation.
TEST_F(UploadsTest, AFileTheServiceAlreadyHoldsIsSentOnceAndMovedAsSent) {
    const std::string small = drop("repetido.txt");
    const std::string large = up() + "/" + prefix + "grande.bin";
    write_text(large, std::string(3 << 19, 'g') + prefix);
    quorvanel::TCustomQuorvanelApi ana;
    ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    for (const std::string& file : {small, large}) {
        ASSERT_EQ(ana.f_AdicionaArquivo(file, "antes", "", "BETA", 0, "", "", false, false, 0, 0),
                  rc::ok);
        EXPECT_EQ(ana.f_AdicionaArquivo(file, "antes", "", "BETA", 0, "", "", false, false, 0, 0),
                  rc::duplicate);
        EXPECT_TRUE(ana.MesmoConteudoNoServico) << file;
    }
    tarefa.v_CfgMovAposOpErroValidacaoAntesUpQrv = {auMove, "", dir.file("recusados"), 0};
    tarefa.v_CfgMovAposOpUploadQrv = {auMove, "", dir.file("enviados"), 0};

    activate();

    EXPECT_EQ(at_beta().size(), 2U) << "received once only";
    EXPECT_TRUE(fs::is_empty(up()));
    EXPECT_TRUE(fs::exists(dir.file("enviados/" + prefix + "repetido.txt")));
    EXPECT_TRUE(fs::exists(dir.file("enviados/" + prefix + "grande.bin")));
    EXPECT_FALSE(fs::exists(dir.file("recusados")));
    const std::string log = events();
    for (const std::string& file : {small, large}) {
        EXPECT_TRUE(has(log, "==> Envio OK: " + file + ". Arquivo " + file +
                                 " já estava no Quorvanel (mesmo nome e conteúdo)"))
            << log;
    }
    EXPECT_EQ(errors(), "");

    // Another file of that name is new content: sent as such, not taken for the first.
    write_text(small, "outro conteúdo");
    ASSERT_EQ(ana.f_AdicionaArquivo(small, "", "", "BETA", 0, "", "", false, false, 0, 0), rc::ok);
    EXPECT_FALSE(ana.MesmoConteudoNoServico);
}

TEST_F(UploadsTest, AnEmptyFolderSaysSoAndRunsNoAfterAllProcessing) {
    const std::string marker = dir.file("depois-de-todos");
    tarefa.v_ProcAdicTxRxQuorvanel.v_Tx.v_Depois.v_PorGrupo = {true, "/bin/touch " + marker, 0};
    drop("fora.log");
    tarefa.v_RefArq = "*.xml";

    activate();

    EXPECT_TRUE(has(events(), "Não há arquivos a transmitir."));
    EXPECT_FALSE(fs::exists(marker));

    // A sending switch that is off does nothing and leaves no stamp.
    tarefa.v_ExecutarTxQuorvanel = false;
    tarefa.v_RefArq = "*.*";
    activate();
    EXPECT_TRUE(at_beta().empty());
}

} // namespace
} // namespace qorvex::agent::test
