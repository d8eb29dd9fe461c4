// The FTP session kinds (downloads, kind 6; uploads, kind 7) in their session objects, inside a
// real controller over a temporary data folder, against proftpd (FTP, FTPS), OpenSSH sshd (SFTP)
// and the scripted pyftpdlib server: each protocol both ways, the numbering of existing local
// names, server actions after download, an interrupted download, the JCL chain with its SITE
// commands, the lock file, a stalled server and the runs borrowed by the network sessions.

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "agent/core/session/session_kinds.h"
#include "agent/sessions/ftp_downloads.h"
#include "agent/sessions/ftp_handover.h"
#include "agent/sessions/ftp_names.h"
#include "agent/sessions/ftp_uploads.h"
#include "ftp_servers.h"
#include "ftp_session_fixture.h"
#include "quorvanel/result_codes.h"
#include "session_test_kind.h"
#include "shared/datetime_text.h"
#include "support/audit_lines.h"
#include "support/small_tmpfs.h"
#include "support/syscall_trace.h"
#include "transports/ftp/freeze_monitor.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
using qorvex::test::FtpServers;
using qorvex::test::read_text;
using qorvex::test::write_text;

using Servidor = qorvex::test::FtpLink;

T_CfgFtp conexao(Servidor servidor) {
    return FtpServers::get().connection(servidor);
}

std::string conteudo(std::size_t tamanho, unsigned semente) {
    std::mt19937 gerador(semente);
    std::string texto(tamanho, '\0');
    for (auto& c : texto) {
        c = static_cast<char>(gerador() & 0xFF);
    }
    return texto;
}

std::vector<std::string> nomes(const fs::path& pasta) {
    std::vector<std::string> achados;
    std::error_code erro;
    for (const auto& entrada : fs::directory_iterator(pasta, erro)) {
        achados.push_back(entrada.path().filename().string());
    }
    std::sort(achados.begin(), achados.end());
    return achados;
}

using Nomes = std::vector<std::string>;

class FtpSessionsTest : public FtpSessionFixture {
protected:
    FtpSessionsTest() {
        configure([](t_CfgMonGenerico& cfg) { cfg.v_CfgFtp.v_ActiveMonitorFreeze = true; });
    }

    std::string eventos(int tipo) const {
        return read_text(activity.data_folder + "Eventos" + std::to_string(tipo) + ".log");
    }
    static bool tem(const std::string& texto, const std::string& parte) {
        return texto.find(parte) != std::string::npos;
    }
};

struct CasoProtocolo {
    const char* nome;
    Servidor servidor;
};

class CadaProtocolo : public FtpSessionsTest,
                      public ::testing::WithParamInterface<CasoProtocolo> {};

TEST_P(CadaProtocolo, ATaskReceivesAndSendsItsFiles) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(GetParam().servidor));
    if (t.v_CfgFtp.v_Protocolo == pSFTP) {
        // Sent before every transfer elsewhere; over SFTP it must never be tried.
        t.v_CfgFtp.v_CmdSiteInicial = "SITE lrecl=80";
    }

    // Reception: two files, moved on the server to "feitos" afterwards.
    const std::string origem = pasta_remota("origem");
    fs::create_directories(home / origem / "feitos");
    const std::string grande = conteudo(300000, 1);
    write_text((home / origem / "um.bin").string(), grande);
    write_text((home / origem / "dois.txt").string(), "dois\n");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auMove, "", "feitos", 0};
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(nomes(t.v_DirDestinoFtpNaoVinc), (Nomes{"dois.txt", "um.bin"}));
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/um.bin"), grande);
    EXPECT_EQ(nomes(home / origem), (Nomes{"feitos"}));
    EXPECT_EQ(nomes(home / origem / "feitos"), (Nomes{"dois.txt", "um.bin"}));
    const std::string rx = eventos(6);
    EXPECT_TRUE(tem(rx, "[TAREFA] [Processa busca de arquivos via FTP]")) << rx;
    EXPECT_TRUE(tem(rx, "(Recepção do arquivo concluída no caminho definitivo:" +
                            t.v_DirDestinoFtpNaoVinc + "/um.bin)"))
        << rx;
    EXPECT_FALSE(tem(rx, "Erro")) << rx;

    // Sending: both files, moved locally to the sent folder once the server has them.
    const std::string destino = pasta_remota("destino");
    const std::string enviados = dir.file("enviados");
    fs::rename(t.v_DirDestinoFtpNaoVinc + "/um.bin", t.v_DirOrigemFtpNaoVinc + "/um.bin");
    fs::rename(t.v_DirDestinoFtpNaoVinc + "/dois.txt", t.v_DirOrigemFtpNaoVinc + "/dois.txt");
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    t.v_CfgFtp.v_CfgMovAposOpUploadFtp = {auMove, "", enviados, 0};
    ASSERT_TRUE(envia(t));
    EXPECT_EQ(read_text((home / destino / "um.bin").string()), grande);
    EXPECT_EQ(read_text((home / destino / "dois.txt").string()), "dois\n");
    EXPECT_EQ(nomes(t.v_DirOrigemFtpNaoVinc), Nomes{});
    EXPECT_EQ(nomes(enviados), (Nomes{"dois.txt", "um.bin"}));
    const std::string tx = eventos(7);
    EXPECT_TRUE(tem(tx, "Transmissão FTP OK:" + t.v_DirOrigemFtpNaoVinc + "/um.bin.")) << tx;
    EXPECT_FALSE(tem(tx, "CmdSite")) << tx;
    EXPECT_FALSE(tem(tx, "!!!")) << tx;
    // One audit line per file received and per file sent, naming the server, user and remote
    // path in place of an ISN.
    const auto auditoria =
        qorvex::test::audit_records(read_text(activity.data_folder + "Auditoria.log"), " : ");
    ASSERT_EQ(auditoria.size(), 4u) << read_text(activity.data_folder + "Auditoria.log");
    for (const auto& linha : auditoria) {
        const std::string nome = fs::path(linha.at("file")).filename().string();
        const bool envio = linha.at("op") == "upload";
        EXPECT_EQ(linha.at("op"), envio ? "upload" : "download");
        EXPECT_EQ(linha.at("kind"), envio ? "TrUploadsFTP" : "TrDownloadsFTP");
        EXPECT_TRUE(linha.at("remote").ends_with((envio ? destino : origem) + "/" + nome))
            << linha.at("remote");
        EXPECT_EQ(linha.at("after"), envio ? "moved:" + enviados : "server:renamed");
        EXPECT_EQ(linha.at("task"), "TAREFA");
        EXPECT_EQ(linha.at("code"), "0");
        EXPECT_EQ(linha.at("server"), t.v_CfgFtp.v_ServidorFTP);
        EXPECT_EQ(linha.at("port"), std::to_string(t.v_CfgFtp.v_FtpPort));
        EXPECT_EQ(linha.at("user"), t.v_CfgFtp.v_UserNameFtp);
        EXPECT_EQ(linha.at("protocol"),
                  (std::array{"ftp", "ftps", "sftp"})[t.v_CfgFtp.v_Protocolo]);
        EXPECT_EQ(linha.at("size"), nome == "um.bin" ? std::to_string(grande.size()) : "5");
        EXPECT_FALSE(linha.contains("isn"));
    }
}

INSTANTIATE_TEST_SUITE_P(FtpSessions, CadaProtocolo,
                         ::testing::Values(CasoProtocolo{"Ftp", Servidor::Ftp},
                                           CasoProtocolo{"FtpsExplicito", Servidor::FtpsExplicit},
                                           CasoProtocolo{"FtpsImplicito", Servidor::FtpsImplicit},
                                           CasoProtocolo{"SftpChave", Servidor::SftpKey},
                                           CasoProtocolo{"SftpSenha", Servidor::SftpPassword}),
                         [](const ::testing::TestParamInfo<CasoProtocolo>& caso) {
                             return caso.param.nome;
                         });

// Names already in the destination are numbered (kept old), a 0-byte file is discarded with no
// server action, and with a remote delimiter and prefix the listed name is fetched as 'P.X'.
TEST_F(FtpSessionsTest, ReceptionNumbersExistingNamesAndDiscardsEmptyFiles) {
    configure([](t_CfgMonGenerico& cfg) { cfg.v_DescartaDnFtpZero = true; });
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    const std::string origem = pasta_remota("origem");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_RefConsultaFtp = "*.txt";
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auAltExtensao, "ok", "", 0};
    write_text(t.v_DirDestinoFtpNaoVinc + "/rel.txt", "antigo");
    write_text((home / origem / "rel.txt").string(), "novo 1");
    write_text((home / origem / "rel-vazio.txt").string(), "");
    ASSERT_TRUE(baixa(t));
    write_text((home / origem / "rel.txt").string(), "novo 2");
    ASSERT_TRUE(baixa(t));

    const std::string d = t.v_DirDestinoFtpNaoVinc + "/";
    EXPECT_EQ(nomes(d), (Nomes{"rel(1).txt", "rel(2).txt", "rel.txt"}));
    EXPECT_EQ(read_text(d + "rel.txt"), "antigo");
    EXPECT_EQ(read_text(d + "rel(1).txt"), "novo 1");
    EXPECT_EQ(read_text(d + "rel(2).txt"), "novo 2");
    // The empty file was fetched twice and discarded twice, never renamed on the server.
    EXPECT_EQ(nomes(home / origem), (Nomes{"rel-vazio.txt", "rel.ok"}));
    EXPECT_TRUE(tem(eventos(6),
                    "Existia arquivo com mesmo nome. Foi renomeado para \"" + d + "rel(2).txt\""));
    EXPECT_TRUE(tem(eventos(6), "DownloadFTP: Tamanho do arquivo = zero. Arquivo será descartado"));

    // With "keep the old one" nothing is fetched over an existing name; the server keeps it.
    t.v_CfgFtp.v_TrataArqRxExistenteFtp = 2;
    write_text((home / origem / "rel.txt").string(), "novo 3");
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(read_text(d + "rel.txt"), "antigo");
    EXPECT_TRUE(fs::exists(home / origem / "rel.txt"));

    // With "replace", the new file takes the old one's place.
    t.v_CfgFtp.v_TrataArqRxExistenteFtp = 1;
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(read_text(d + "rel.txt"), "novo 3");

    // Prefix and delimiter: the listed "X" is asked for as 'P.X'; proftpd has no such name, so
    // that file is refused and nothing arrives.
    t.v_CfgFtp.v_PrefixoArquivos = "P.";
    t.v_CfgFtp.v_DelimRemoto = 1;
    t.v_CfgFtp.v_RefConsultaFtp = "rel.ok";
    ASSERT_TRUE(baixa(t));
    EXPECT_TRUE(tem(eventos(6), "/'P.rel.ok', arq.local(Temp.)=")) << eventos(6);
    EXPECT_TRUE(tem(eventos(6), "FTP: Erro download arquivo, "));
    EXPECT_EQ(nomes(d).size(), 3U);
}

// A listed name that cannot be a safe local name is never fetched: it is skipped with an error
// line, and the other files still arrive.
TEST_F(FtpSessionsTest, AnUnsafeListedNameIsSkippedWithAnErrorLine) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    const std::string origem = pasta_remota("origem");
    write_text((home / origem / "bom.txt").string(), "bom");
    write_text((home / origem / "mau\x01.txt").string(), "mau");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(nomes(t.v_DirDestinoFtpNaoVinc), Nomes{"bom.txt"});
    const std::string erros = read_text(activity.data_folder + "Erros.log");
    EXPECT_TRUE(tem(erros, "[TAREFA] Error info: Nome remoto inválido ignorado: \"mau|.txt\""))
        << erros;

    // Without a destination folder nothing is fetched at all (it would be the root folder).
    t.v_DirDestinoFtpNaoVinc = " ";
    ASSERT_TRUE(baixa(t));
    EXPECT_FALSE(fs::exists("/bom.txt"));
    EXPECT_TRUE(fs::exists(home / origem / "bom.txt"));
    EXPECT_TRUE(tem(eventos(6), "!!! Erro ao executar FTP (FTP: Diretório de recepção não "
                                "configurado para a tarefa.)"));
}

struct CasoAcao {
    const char* nome;
    t_CfgMovAposOp acao;
    Nomes no_servidor; // the origin folder afterwards
};

class AcaoAposReceber : public FtpSessionsTest, public ::testing::WithParamInterface<CasoAcao> {};

TEST_P(AcaoAposReceber, TheServerFileIsDealtWithAfterTheFileArrived) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    const std::string origem = pasta_remota("origem");
    fs::create_directories(home / origem / "lidos");
    write_text((home / origem / "dados.txt").string(), "conteúdo");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_RefConsultaFtp = "*.txt";
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = GetParam().acao;
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/dados.txt"), "conteúdo");
    Nomes achados = nomes(home / origem);
    if (GetParam().acao.v_Acao == auSequenciar) {
        ASSERT_EQ(achados.size(), 2U);
        EXPECT_EQ(achados[0].rfind("dados(#2", 0), 0U) << achados[0];
        EXPECT_EQ(achados[0].substr(achados[0].size() - 5), ").txt") << achados[0];
        achados[0] = "dados(#...).txt";
    }
    EXPECT_EQ(achados, GetParam().no_servidor);
    if (GetParam().acao.v_Acao == auMove) {
        EXPECT_TRUE(fs::exists(home / origem / "lidos" / "dados.txt"));
    }
    EXPECT_FALSE(tem(eventos(6), "!!!")) << eventos(6);
}

INSTANTIATE_TEST_SUITE_P(
    FtpSessions, AcaoAposReceber,
    ::testing::Values(
        CasoAcao{"Nada", {auNada, "", "", 0}, {"dados.txt", "lidos"}},
        CasoAcao{"Move", {auMove, "", " lidos ", 0}, {"lidos"}},
        CasoAcao{"Exclui", {auExclui, "", "", 0}, {"lidos"}},
        CasoAcao{"AltCaractere", {auAltCaractere, "X", "", 0}, {"Xados.txt", "lidos"}},
        CasoAcao{"Prefixo", {auInserePrefixo, "ok_", "", 0}, {"lidos", "ok_dados.txt"}},
        CasoAcao{"Sufixo", {auInsereSufixo, ".lido", "", 0}, {"dados.txt.lido", "lidos"}},
        CasoAcao{"Sequenciar", {auSequenciar, "", "", 0}, {"dados(#...).txt", "lidos"}}),
    [](const ::testing::TestParamInfo<CasoAcao>& caso) { return caso.param.nome; });

// Set for the traced child only: the parent's FTP port, the folder on the server, the local
// destination and the action after receiving ("exclui" or "move").
constexpr const char* kPortaRastreada = "QORVEX_TRACED_FTP_PORT";
constexpr const char* kOrigemRastreada = "QORVEX_TRACED_FTP_ORIGIN";
constexpr const char* kDestinoRastreado = "QORVEX_TRACED_FTP_DESTINATION";
constexpr const char* kAcaoRastreada = "QORVEX_TRACED_FTP_ACTION";

// Runs only inside the traced child, against the parent's proftpd: starting servers of its own
// would put them under strace too.
TEST_F(FtpSessionsTest, TracedReception) {
    const char* porta = std::getenv(kPortaRastreada);
    if (porta == nullptr) {
        GTEST_SKIP() << "runs inside TheFileIsOnTheDiskBeforeTheServerCopyGoes";
    }
    T_CfgFtp c;
    c.v_Protocolo = pFTP;
    c.v_ServidorFTP = "127.0.0.1";
    c.v_FtpPort = std::stoi(porta);
    c.v_UserNameFtp = "ana";
    c.v_PasswordFtp = "senha123";
    c.v_ModoPasv = true;
    t_CfgTarefaEspecifica t = tarefa(c);
    t.v_DirDestinoFtpNaoVinc = std::getenv(kDestinoRastreado);
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = std::getenv(kOrigemRastreada);
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = std::string(std::getenv(kAcaoRastreada)) == "move"
                                               ? t_CfgMovAposOp{auMove, "", "lidos", 0}
                                               : t_CfgMovAposOp{auExclui, "", "", 0};
    ASSERT_TRUE(baixa(t));
}

// The server's copy is deleted or moved only once the received file and its new name are on the
// disk: the temporary file is flushed before it takes its name, the folder after, and both before
// the command reaches the server.
TEST_F(FtpSessionsTest, TheFileIsOnTheDiskBeforeTheServerCopyGoes) {
    if (!qorvex::test::strace_installed()) {
        GTEST_SKIP() << "strace is not installed";
    }
    const fs::path home = FtpServers::get().home();
    const int porta = FtpServers::get().ftp_port();
    for (const auto& [acao, comando] : {std::pair{"exclui", "\"DELE "}, {"move", "\"RNFR "}}) {
        SCOPED_TRACE(acao);
        const std::string origem = pasta_remota(acao);
        fs::create_directories(home / origem / "lidos");
        const std::string dados = conteudo(300000, 3);
        write_text((home / origem / "duravel.bin").string(), dados);
        const fs::path destino = dir.path() / acao;
        fs::create_directories(destino);
        const std::string pasta = fs::canonical(destino).string();

        const auto run = qorvex::test::run_traced(
            "FtpSessionsTest.TracedReception",
            "fsync,fdatasync,rename,renameat,renameat2,write,sendto,sendmsg",
            {{kPortaRastreada, std::to_string(porta)},
             {kOrigemRastreada, origem},
             {kDestinoRastreado, pasta},
             {kAcaoRastreada, acao}});
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(read_text(pasta + "/duravel.bin"), dados);
        EXPECT_FALSE(fs::exists(home / origem / "duravel.bin"));

        using qorvex::test::find_line;
        const std::size_t gravado =
            find_line(run.lines, 0, {"fsync(", "/Qorvex_FTPDnload/", "/duravel.bin>"});
        ASSERT_NE(gravado, std::string::npos) << "the received file is flushed";
        const std::size_t nomeado =
            find_line(run.lines, gravado, {"rename", pasta + "/duravel.bin"});
        ASSERT_NE(nomeado, std::string::npos) << "and only then takes its name";
        const std::size_t pasta_gravada = find_line(run.lines, nomeado, {"fsync(", pasta + ">"});
        ASSERT_NE(pasta_gravada, std::string::npos) << "and the name is flushed with its folder";
        const std::size_t servidor = find_line(run.lines, 0, {comando});
        ASSERT_NE(servidor, std::string::npos) << "the command reaches the server";
        EXPECT_GT(servidor, pasta_gravada) << "only after both flushes";
    }
}

// The scripted server breaks the data connection of "corta.bin" after 64 KiB: that file fails,
// neither the destination nor the temporary folder keeps any of it, and the older local file
// it was to replace is still there.
TEST_F(FtpSessionsTest, AnInterruptedDownloadLeavesNoPartialFile) {
    const fs::path raiz = FtpServers::get().scripted_root();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Scripted));
    const std::string origem = pasta_remota("origem", raiz);
    write_text((raiz / origem / "corta.bin").string(), conteudo(200000, 2));
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
    // The local file of that name is to be replaced, but only by a complete one.
    t.v_CfgFtp.v_TrataArqRxExistenteFtp = 1;
    write_text(t.v_DirDestinoFtpNaoVinc + "/corta.bin", "versão anterior");
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(nomes(t.v_DirDestinoFtpNaoVinc), Nomes{"corta.bin"});
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/corta.bin"), "versão anterior");
    EXPECT_EQ(nomes(activity.data_folder + "Qorvex_FTPDnload/TAREFA"), Nomes{});
    EXPECT_TRUE(fs::exists(raiz / origem / "corta.bin")) << "no server action after a failure";
    EXPECT_TRUE(tem(eventos(6), "FTP: Erro download arquivo, ")) << eventos(6);
}

// Names are used exactly as listed, blanks at their ends included: " lead.dat" and "lead.dat"
// side by side each arrive with their own content, and the server action after each reception
// hits that file and no other. A name with a leading blank also goes out as it stands.
TEST_P(CadaProtocolo, NamesWithBlanksAtTheirEndsAreTakenExactlyAsListed) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(GetParam().servidor));
    const std::string origem = pasta_remota("origem");
    write_text((home / origem / " lead.dat").string(), "com branco");
    write_text((home / origem / "lead.dat").string(), "sem branco");
    write_text((home / origem / "fim.dat ").string(), "branco no fim");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auInserePrefixo, "ok_", "", 0};
    ASSERT_TRUE(baixa(t));
    const std::string d = t.v_DirDestinoFtpNaoVinc + "/";
    EXPECT_EQ(nomes(d), (Nomes{" lead.dat", "fim.dat ", "lead.dat"}));
    EXPECT_EQ(read_text(d + " lead.dat"), "com branco");
    EXPECT_EQ(read_text(d + "lead.dat"), "sem branco");
    EXPECT_EQ(read_text(home / origem / "ok_ lead.dat"), "com branco");
    EXPECT_EQ(read_text(home / origem / "ok_lead.dat"), "sem branco");
    EXPECT_EQ(read_text(home / origem / "ok_fim.dat "), "branco no fim");
    EXPECT_FALSE(tem(eventos(6), "!!!")) << eventos(6);

    // Alone on the server and deleted after reception: it goes, and the next run fetches
    // nothing again.
    write_text((home / origem / " solo.dat").string(), "só");
    t.v_CfgFtp.v_RefConsultaFtp = "*solo*";
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
    ASSERT_TRUE(baixa(t));
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(read_text(d + " solo.dat"), "só");
    EXPECT_FALSE(fs::exists(home / origem / " solo.dat"));
    EXPECT_FALSE(fs::exists(d + " solo(1).dat"));
    EXPECT_FALSE(tem(eventos(6), "!!!")) << eventos(6);

    t.v_CfgFtp.v_DiretorioInicialUploadFtp = pasta_remota("destino");
    write_text(t.v_DirOrigemFtpNaoVinc + "/ envio.dat", "enviado");
    ASSERT_TRUE(envia(t));
    EXPECT_EQ(read_text(home / t.v_CfgFtp.v_DiretorioInicialUploadFtp / " envio.dat"), "enviado");
    EXPECT_EQ(nomes(home / t.v_CfgFtp.v_DiretorioInicialUploadFtp), Nomes{" envio.dat"});
}

// A file the server refuses is that file's error line, with the server's reason; the other files
// of the folder still arrive in the same run and the session reports no failed run.
TEST_F(FtpSessionsTest, AFileTheServerRefusesDoesNotHoldBackTheOthers) {
    const fs::path raiz = FtpServers::get().scripted_root();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Scripted));
    const std::string origem = pasta_remota("origem", raiz);
    for (const char* nome : {"a.dat", "b-recusado.dat", "c.dat"}) {
        write_text((raiz / origem / nome).string(), nome);
    }
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(nomes(t.v_DirDestinoFtpNaoVinc), (Nomes{"a.dat", "c.dat"}));
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/c.dat"), "c.dat");
    EXPECT_EQ(nomes(raiz / origem), Nomes{"b-recusado.dat"});
    const std::string erros = read_text(activity.data_folder + "Erros.log");
    EXPECT_TRUE(tem(erros, "FTP: Erro download arquivo, ")) << erros;
    EXPECT_TRUE(tem(erros, "550 Arquivo recusado pelo servidor.")) << erros;
    EXPECT_FALSE(tem(eventos(6), "!!! Erro ao executar FTP")) << eventos(6);
}

// A server that answers 226 for a file it stored short (the scripted server halves every
// "truncado" file; it refuses SIZE for "semtamanho", so there MLST tells) has that file's short
// copy removed and the file kept where it was, with the size error; the others still go, and
// only they are counted in the metrics.
TEST_F(FtpSessionsTest, AFileStoredShortIsNotReportedSent) {
    const fs::path raiz = FtpServers::get().scripted_root();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Scripted));
    const std::string destino = pasta_remota("destino", raiz);
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    t.v_CfgFtp.v_CfgMovAposOpUploadFtp = {auMove, "", dir.file("enviados"), 0};
    const std::string dados = conteudo(100000, 3);
    for (const char* nome : {"a.dat", "b-truncado.dat", "c-truncado-semtamanho.dat", "d.dat"}) {
        write_text(t.v_DirOrigemFtpNaoVinc + "/" + nome, dados);
    }
    envia(t);
    EXPECT_EQ(nomes(raiz / destino), (Nomes{"a.dat", "d.dat"}));
    EXPECT_EQ(read_text((raiz / destino / "d.dat").string()), dados);
    EXPECT_EQ(nomes(t.v_DirOrigemFtpNaoVinc),
              (Nomes{"b-truncado.dat", "c-truncado-semtamanho.dat"}));
    EXPECT_EQ(read_text(t.v_DirOrigemFtpNaoVinc + "/b-truncado.dat"), dados);
    EXPECT_EQ(nomes(dir.file("enviados")), (Nomes{"a.dat", "d.dat"}));
    const std::string tx = eventos(7);
    EXPECT_FALSE(tem(tx, "Transmissão FTP OK:" + t.v_DirOrigemFtpNaoVinc + "/b-")) << tx;
    EXPECT_FALSE(tem(tx, "Transmissão FTP OK:" + t.v_DirOrigemFtpNaoVinc + "/c-")) << tx;
    // The metrics count only what was reported sent.
    const std::string metricas = controller->metrics().f_Texto();
    EXPECT_TRUE(tem(metricas, "qorvex_files_total{kind=\"uploads FTP\",task=\"TAREFA\"} 2\n"))
        << metricas;
    EXPECT_TRUE(tem(metricas, "qorvex_bytes_total{kind=\"uploads FTP\",task=\"TAREFA\"} 200000\n"))
        << metricas;
    const std::string erros = read_text(activity.data_folder + "Erros.log");
    for (const char* nome : {"b-truncado.dat", "c-truncado-semtamanho.dat"}) {
        // Checked under the temporary name it was sent to.
        EXPECT_TRUE(tem(erros, "Tamanho no servidor (50000) difere do enviado (100000): ." +
                                   std::string(nome) + "."))
            << erros;
    }
    std::map<std::string, std::string> codigos;
    for (const auto& linha :
         qorvex::test::audit_records(read_text(activity.data_folder + "Auditoria.log"), " : ")) {
        codigos[fs::path(linha.at("file")).filename().string()] = linha.at("code");
    }
    EXPECT_EQ(codigos,
              (std::map<std::string, std::string>{
                  {"a.dat", "0"},
                  {"b-truncado.dat", std::to_string(quorvanel::rc::communication)},
                  {"c-truncado-semtamanho.dat", std::to_string(quorvanel::rc::communication)},
                  {"d.dat", "0"}}));
}

// Over SFTP a status about one path refuses only that file: with the server action failing for
// each file (its target folder is missing), every file still arrives and keeps its place on the
// server, and each line tells why.
TEST_F(FtpSessionsTest, AnSftpStatusForOneFileEndsOnlyThatFile) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::SftpKey));
    const std::string origem = pasta_remota("origem");
    write_text((home / origem / " x.dat").string(), "um");
    write_text((home / origem / "x.dat").string(), "dois");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auMove, "", "nao-existe", 0};
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(nomes(t.v_DirDestinoFtpNaoVinc), (Nomes{" x.dat", "x.dat"}));
    EXPECT_EQ(nomes(home / origem), (Nomes{" x.dat", "x.dat"}));
    const std::string erros = read_text(activity.data_folder + "Erros.log");
    EXPECT_TRUE(tem(erros, "para \"nao-existe/ x.dat\".  Erro: Arquivo ou diretório não "
                           "encontrado"))
        << erros;
    EXPECT_FALSE(tem(eventos(6), "!!! Erro ao executar FTP")) << eventos(6);
}

// With JCL on, each file goes as data, JCL copy and JCL submission; the configured SITE command
// precedes the first two and "site filetype=jes" the third. The JCL is made from the template
// and removed locally afterwards.
TEST_F(FtpSessionsTest, TheJclChainSendsSiteCommandsAndSubmitsTheJob) {
    const fs::path raiz = FtpServers::get().scripted_root();
    const std::string registro = FtpServers::get().scripted_log();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Scripted));
    const std::string lidos_antes = read_text(registro);
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = pasta_remota("destino", raiz);
    t.v_CfgFtp.v_CmdSiteInicial = " site lrecl=80 ";
    t.v_CfgFtp.v_PrefixoArquivos = "PX.";
    t.v_GerarJcl = true;
    t.v_ModeloJcl = "modelo.jcl";
    t.v_DiretorioDecifrados = dir.file("entrada");
    configure([](t_CfgMonGenerico& cfg) { cfg.v_CfgFtp.v_PrefixoArquivos = "HLQ"; });
    write_text(activity.data_folder + "modelo.jcl",
               "//[Tarefa] JOB\n//IN DD DSN=[PrefixoArquivo].[ArquivoDados]\n//* [arquivojcl]\n");
    write_text(t.v_DirOrigemFtpNaoVinc + "/folha.txt", "registro 1\n");
    ASSERT_TRUE(envia(t));

    const fs::path destino = raiz / t.v_CfgFtp.v_DiretorioInicialUploadFtp;
    EXPECT_EQ(nomes(destino), (Nomes{"PX.folha.txt", "PX.folha.txt.JCL"}));
    EXPECT_EQ(read_text((destino / "PX.folha.txt.JCL").string()),
              "//TAREFA JOB\n//IN DD DSN=HLQ.folha.txt\n//* folha.txt.JCL\n");
    EXPECT_EQ(read_text(registro).substr(lidos_antes.size()),
              "ACCT conta-9\nSITE lrecl=80\nSITE lrecl=80\nSITE filetype=jes\n");
    EXPECT_EQ(nomes(t.v_DiretorioDecifrados + "/JCLs"), Nomes{});
    EXPECT_TRUE(tem(eventos(7), "(JCL foi Submetido)")) << eventos(7);
}

// A file of the same name already in the sent-files folder is kept under its name, "_", the
// weekday and the time; the file just sent takes its place.
TEST_F(FtpSessionsTest, ASentFileNeverReplacesTheOneAlreadySent) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = pasta_remota("destino");
    const std::string enviados = dir.file("enviados");
    configure(
        [&](t_CfgMonGenerico& cfg) { cfg.v_CfgFtp.v_CfgMovAposOpUploadFtp.v_Caminho = enviados; });
    t.v_CfgFtp.v_CfgMovAposOpUploadFtp = {auMove, "", "", 0}; // the general folder applies
    fs::create_directories(enviados);
    write_text(enviados + "/lote.txt", "lote de ontem");
    write_text(t.v_DirOrigemFtpNaoVinc + "/lote.txt", "lote de hoje");
    ASSERT_TRUE(envia(t));
    EXPECT_EQ(read_text((home / t.v_CfgFtp.v_DiretorioInicialUploadFtp / "lote.txt").string()),
              "lote de hoje");
    const Nomes achados = nomes(enviados);
    ASSERT_EQ(achados.size(), 2U);
    EXPECT_EQ(achados[0], "lote.txt");
    EXPECT_EQ(read_text(enviados + "/lote.txt"), "lote de hoje");
    const std::string antigo = achados[1];
    EXPECT_TRUE(std::regex_match(antigo, std::regex("lote\\.txt_(domingo|segunda-feira|terça-feira|"
                                                    "quarta-feira|quinta-feira|sexta-feira|"
                                                    "sábado)[0-9]{10}")))
        << antigo;
    EXPECT_EQ(read_text(enviados + "/" + antigo), "lote de ontem");
}

// Appends to the file being sent once, after the snapshot taken before its send and before the
// client reads it.
class TTratAlteraDuranteEnvio : public TTratUploadsFTP {
public:
    using TTratUploadsFTP::TTratUploadsFTP;
    void p_OnStatusFtp(const void* sender, bool erro, const std::string& linha,
                       const std::string& tarefa, bool progresso, bool temp) override {
        const std::string inicio = "(Inicia transmissao: arq.local=\"";
        const std::size_t em = linha.find(inicio);
        if (!alterou && em != std::string::npos) {
            alterou = true;
            const std::size_t de = em + inicio.size();
            const std::string local = linha.substr(de, linha.find('"', de) - de);
            std::ofstream(local, std::ios::app) << " e mais";
        }
        TTratUploadsFTP::p_OnStatusFtp(sender, erro, linha, tarefa, progresso, temp);
    }
    bool alterou = false;
};

class AlteradoDuranteEnvio : public FtpSessionsTest,
                             public ::testing::WithParamInterface<CasoProtocolo> {};

// A file that changed while it went is deleted on the server, stays where it was and is not
// reported as sent; a writer that still holds a file open keeps it back; both go whole later.
TEST_P(AlteradoDuranteEnvio, NothingIsReportedSentThatDiffersFromTheFile) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(GetParam().servidor));
    const std::string destino = pasta_remota("destino");
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    t.v_CfgFtp.v_CfgMovAposOpUploadFtp = {auMove, "", dir.file("enviados"), 0};
    const std::string mudou = t.v_DirOrigemFtpNaoVinc + "/mudou.bin";
    const std::string aberto = t.v_DirOrigemFtpNaoVinc + "/aberto.txt";
    const std::string grande = conteudo(200000, 7);
    write_text(mudou, grande);
    write_text(aberto, "aberto");
    std::ofstream escritor(aberto, std::ios::app);

    {
        TTratAlteraDuranteEnvio sessao(*controller);
        TQuorvanelResultList lista;
        sessao.p_TrataRegrasParticularesSistemaEspecifico(t.v_TarefaChave, t, lista);
        ASSERT_TRUE(sessao.alterou);
    }
    EXPECT_EQ(nomes(home / destino), Nomes{}) << "the changed copy was deleted";
    EXPECT_EQ(nomes(t.v_DirOrigemFtpNaoVinc), (Nomes{"aberto.txt", "mudou.bin"}));
    EXPECT_EQ(read_text(mudou), grande + " e mais");
    EXPECT_FALSE(fs::exists(dir.file("enviados")));
    const std::string tx = eventos(7);
    EXPECT_TRUE(tem(tx, "!!! Arquivo alterado durante o envio, será enviado novamente: " + mudou))
        << tx;
    EXPECT_FALSE(tem(tx, "Transmissão FTP OK")) << tx;

    escritor << " fechado";
    escritor.close();
    ASSERT_TRUE(envia(t));
    EXPECT_EQ(read_text((home / destino / "mudou.bin").string()), grande + " e mais");
    EXPECT_EQ(read_text((home / destino / "aberto.txt").string()), "aberto fechado");
    EXPECT_EQ(nomes(dir.file("enviados")), (Nomes{"aberto.txt", "mudou.bin"}));
}

INSTANTIATE_TEST_SUITE_P(FtpSessions, AlteradoDuranteEnvio,
                         ::testing::Values(CasoProtocolo{"Ftp", Servidor::Ftp},
                                           CasoProtocolo{"SftpChave", Servidor::SftpKey}),
                         [](const ::testing::TestParamInfo<CasoProtocolo>& caso) {
                             return caso.param.nome;
                         });

// Puts a link to alvo in place of the file being sent once its send has begun (after every check
// by name), before the client opens it.
class TTratTrocaPorLink : public TTratUploadsFTP {
public:
    TTratTrocaPorLink(TAgenteTratador& controller, std::string alvo)
        : TTratUploadsFTP(controller), v_Alvo(std::move(alvo)) {}
    void p_OnStatusFtp(const void* sender, bool erro, const std::string& linha,
                       const std::string& tarefa, bool progresso, bool temp) override {
        const std::string inicio = "(Inicia transmissao: arq.local=\"";
        if (const std::size_t em = linha.find(inicio); em != std::string::npos) {
            const std::size_t de = em + inicio.size();
            const std::string local = linha.substr(de, linha.find('"', de) - de);
            fs::remove(local);
            fs::create_symlink(v_Alvo, local);
        }
        TTratUploadsFTP::p_OnStatusFtp(sender, erro, linha, tarefa, progresso, temp);
    }
    std::string v_Alvo;
};

// A hostile local user's links in the FTP kinds' folders: the sending folder (there from the
// start, or swapped in once the send began), the receiving folder and the temporary folder. No
// link is sent, written through, moved or deleted; an error line names it; its target is left as
// it was.
TEST_F(FtpSessionsTest, NoLinkIsSentOrWrittenThrough) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    const std::string segredo = dir.file("segredo");
    write_text(segredo, "root:segredo:::");
    const std::string destino = pasta_remota("destino");
    const std::string origem = pasta_remota("origem");
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpUploadFtp = {auMove, "", dir.file("enviados"), 0};
    t.v_CfgFtp.v_TrataArqRxExistenteFtp = 1; // replaces an older file of the same name
    const std::string recusado = "!!! Recusado: não é um arquivo comum (link simbólico, pasta ou "
                                 "dispositivo) ou foi trocado após a listagem: ";
    auto erros = [&] { return read_text(activity.data_folder + "Erros.log"); };

    struct Caso {
        const char* papel;
        std::string link;
        std::function<void()> roda;
    };
    const std::string troca = t.v_DirOrigemFtpNaoVinc + "/troca.txt";
    const Caso casos[] = {
        {"pasta de envio", t.v_DirOrigemFtpNaoVinc + "/shadow.txt", [&] { envia(t); }},
        {"trocado no envio", troca,
         [&] {
             fs::remove(troca);
             write_text(troca, "comum");
             TTratTrocaPorLink sessao(*controller, segredo);
             TQuorvanelResultList lista;
             sessao.p_TrataRegrasParticularesSistemaEspecifico(t.v_TarefaChave, t, lista);
         }},
        {"pasta de recepção", t.v_DirDestinoFtpNaoVinc + "/chega.txt",
         [&] {
             write_text((home / origem / "chega.txt").string(), "do servidor");
             baixa(t);
         }},
        {"pasta temporária", activity.data_folder + "Qorvex_FTPDnload/TAREFA/temp.txt",
         [&] {
             write_text((home / origem / "temp.txt").string(), "do servidor");
             baixa(t);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.papel);
        fs::create_directories(fs::path(c.link).parent_path());
        fs::create_symlink(segredo, c.link);
        c.roda();
        EXPECT_EQ(read_text(segredo), "root:segredo:::");
        EXPECT_EQ(nomes(home / destino), Nomes{});
        EXPECT_FALSE(fs::exists(dir.file("enviados")));
    }
    // The upload cases and the receiving folder are reported by name; in the agent's own
    // temporary folder the link is just cleared away before the file is written.
    for (const Caso& c : {casos[0], casos[1], casos[2]}) {
        SCOPED_TRACE(c.papel);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_TRUE(tem(erros(), recusado + c.link)) << erros();
    }
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/chega(1).txt"), "do servidor");
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/temp.txt"), "do servidor");
}

TEST(FtpNames, WeekdaysOfTheDatedNames) {
    EXPECT_EQ(f_NomeDiaSemana(0), "sábado"); // 30/12/1899
    EXPECT_EQ(f_NomeDiaSemana(*parse_date_time("14/12/2026 23:59")), "segunda-feira");
    EXPECT_EQ(f_NomeDiaSemana(*parse_date_time("03/01/2027")), "domingo");
}

// The lock file in the task's upload folder: "1" holds every file back; after "0" one file goes
// and sets it to "1" again, which holds the next one until the host has processed it.
TEST_F(FtpSessionsTest, TheLockFileHoldsFilesBackUntilTheHostReleasesIt) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    t.v_ExecDownloadFtp = false; // with it, the sent-files folder decides instead
    const std::string destino = pasta_remota("destino");
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    t.v_DiretorioUploads = dir.file("uploads");
    t.v_NomeControleLock = "/outro/lugar/host.lck";
    const std::string lock = t.v_DiretorioUploads + "/host.lck";
    write_text(t.v_DirOrigemFtpNaoVinc + "/a.txt", "a");
    write_text(t.v_DirOrigemFtpNaoVinc + "/b.txt", "b");
    fs::create_directories(t.v_DiretorioUploads);
    write_text(lock, "1\r\n");

    EXPECT_FALSE(envia(t));
    EXPECT_EQ(nomes(home / destino), Nomes{});
    EXPECT_TRUE(tem(eventos(7), ">> Upload Ftp ainda bloqueado para este sistema (lock=1) <<<"));

    write_text(lock, "0\r\n");
    EXPECT_TRUE(envia(t));
    EXPECT_EQ(nomes(home / destino), Nomes{"a.txt"});
    EXPECT_EQ(read_text(lock), "1\r\n");

    // "Always released" never reads nor writes it.
    t.v_TipoBloqueio = 2;
    EXPECT_TRUE(envia(t));
    EXPECT_EQ(nomes(home / destino), (Nomes{"a.txt", "b.txt"}));
    EXPECT_EQ(read_text(lock), "1\r\n");
}

// A folder the server refuses fails the file and closes the connection, so the next file logs
// in again and is refused too, instead of landing wherever the login left the client.
TEST_F(FtpSessionsTest, AFolderTheServerRefusesSendsNothingAnywhere) {
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = "nao-existe-" + pasta_remota("x");
    write_text(t.v_DirOrigemFtpNaoVinc + "/primeiro-recusado.txt", "1");
    write_text(t.v_DirOrigemFtpNaoVinc + "/segundo-recusado.txt", "2");
    EXPECT_TRUE(envia(t));
    EXPECT_FALSE(fs::exists(home / "primeiro-recusado.txt"));
    EXPECT_FALSE(fs::exists(home / "segundo-recusado.txt"));
    EXPECT_EQ(nomes(t.v_DirOrigemFtpNaoVinc),
              (Nomes{"primeiro-recusado.txt", "segundo-recusado.txt"}));
    const std::string tx = eventos(7);
    EXPECT_TRUE(tem(tx, "!!! FTP: Não conseguiu transmitir " + t.v_DirOrigemFtpNaoVinc +
                            "/segundo-recusado.txt. Ver log FTP..."))
        << tx;
}

// The temporary folder of receptions is the agent's alone, both its levels, also when an older
// version left it open to others.
TEST_F(FtpSessionsTest, TheTemporaryFolderOfReceptionsIsPrivate) {
    const fs::path home = FtpServers::get().home();
    const fs::path base = activity.data_folder + "Qorvex_FTPDnload";
    fs::create_directories(base);
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    const std::string origem = pasta_remota("origem");
    write_text((home / origem / "um.txt").string(), "um");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    ASSERT_TRUE(baixa(t));
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/um.txt"), "um");
    for (const fs::path& pasta : {base, base / "TAREFA"}) {
        EXPECT_EQ(fs::status(pasta).permissions(), fs::perms::owner_all) << pasta;
    }
}

// An FTPS task against a server that offers no TLS never logs on: the file stays, and the error
// log and the error mail say why and name the setting.
TEST_F(FtpSessionsTest, AnFtpsTaskNeverLogsOnToAServerWithoutTls) {
    configure([](t_CfgMonGenerico& cfg) {
        cfg.v_EnvMailErros = true;
        cfg.v_SGeralMailErros = true;
    });
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::FtpsNoTlsServer));
    const std::string destino = pasta_remota("destino");
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    write_text(t.v_DirOrigemFtpNaoVinc + "/segredo.txt", "segredo");
    envia(t);
    EXPECT_EQ(nomes(t.v_DirOrigemFtpNaoVinc), Nomes{"segredo.txt"});
    EXPECT_EQ(nomes(FtpServers::get().home() / destino), Nomes{});
    const std::string comandos = read_text(FtpServers::get().no_tls_log());
    EXPECT_FALSE(tem(comandos, "USER")) << comandos;
    const std::string texto = "Servidor não ofereceu TLS, nada foi enviado sem criptografia";
    const std::string erros = read_text(activity.data_folder + "Erros.log");
    EXPECT_TRUE(tem(erros, "SecureFtpOmbComp.Connect:" + texto)) << erros;
    EXPECT_TRUE(tem(erros, "FtpSSL/EncriptSSL=2")) << erros;
    std::string correio;
    for (const auto& arquivo : fs::directory_iterator(activity.data_folder + "Email_Saida/Temp")) {
        correio += read_text(arquivo.path().string());
    }
    EXPECT_TRUE(tem(correio, texto)) << correio;
    EXPECT_FALSE(tem(eventos(7), "Login OK")) << eventos(7);
}

// A server that never answers trips the freeze monitor of the session's run: the process ends
// with 999, for the service monitor to start it again.
TEST_F(FtpSessionsTest, AStalledServerEndsTheProcessThroughTheFreezeMonitor) {
    // Forked, so the servers stay the parent's and the child ends without leaving any behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    T_CfgFtp c = conexao(Servidor::Ftp);
    c.v_FtpPort = FtpServers::get().scripted_port("stall");
    c.v_ConnectTimeout = 60000;
    c.v_LimiteTempoLeitura = 60000;
    t_CfgTarefaEspecifica t = tarefa(c);
    EXPECT_EXIT(
        {
            TTratDownloadsFTP sessao(*controller);
            sessao.v_TimeOutMonitorFreeze = 300;
            sessao.p_ObtemArquivosViaFTP(t);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(transports::kFreezeExitCode & 0xFF), "");
}

// The kinds as the agent runs them: the controller's timer starts kind 6 and then kind 7, each
// walks the saved tasks, and the panels get the lines as published pieces.
TEST_F(FtpSessionsTest, BothKindsRunOnTheirTimersAndThePanelsShowTheirLines) {
    controller->set_session_thread_factory([this](int kind, std::atomic<bool>& alive,
                                                  EventLoop& main_loop,
                                                  SessionThread::TerminationHandler on_terminate) {
        return f_CriaThreadSessao(*controller, kind, alive, main_loop, std::move(on_terminate));
    });
    configure([](t_CfgMonGenerico& cfg) {
        cfg.v_JanelasAtivacao.fill(sempre_aberta());
        cfg.v_SupMsgPrev = false;
    });
    const fs::path home = FtpServers::get().home();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp), "AGENDADA");
    t.v_QualConfigFtp = 1;
    const std::string pasta = pasta_remota("ida-e-volta");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = pasta;
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = pasta;
    t.v_CfgFtp.v_RefConsultaFtp = "*.in";
    t.v_CfgFtp.v_RefArqUpFtp = "*.out";
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("AGENDADA", t));
    write_text((home / pasta / "pedido.in").string(), "pedido");
    write_text(t.v_DirOrigemFtpNaoVinc + "/resposta.out", "resposta");

    run_check(6);
    run_check(7);
    EXPECT_EQ(read_text(t.v_DirDestinoFtpNaoVinc + "/pedido.in"), "pedido");
    EXPECT_EQ(nomes(home / pasta), Nomes{"resposta.out"});
    const std::string rx = joined(pieces(6));
    const std::string tx = joined(pieces(7));
    EXPECT_TRUE(tem(rx, "[AGENDADA] (Lista diretório: \"*.in\" )")) << rx;
    EXPECT_TRUE(tem(rx, "[AGENDADA] (Recepção do arquivo concluída no caminho definitivo:")) << rx;
    EXPECT_TRUE(
        tem(tx, "[AGENDADA] >>> Enviar - FTP: " + t.v_DirOrigemFtpNaoVinc + "/resposta.out."))
        << tx;
    EXPECT_TRUE(tem(tx, "[AGENDADA] Transmissão FTP OK:")) << tx;
}

// The network sessions borrow both kinds for linked tasks: the lines are the borrower's (its
// event log), the files land in the task's upload folder, and what the network session
// received goes on to the FTP server.
TEST_F(FtpSessionsTest, BorrowedRunsWriteUnderTheBorrower) {
    const fs::path home = FtpServers::get().home();
    roteiro.v_IndTh = 1;
    TTratTeste tomador(*controller);
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp), "LIGADA");
    const std::string origem = pasta_remota("origem");
    write_text((home / origem / "vai.txt").string(), "vai");
    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
    t.v_VincTxQuorvanel = true;
    t.v_DiretorioUploads = dir.file("uploads");
    t.v_UsarSubpastaTarefaUp = sbtSim;
    p_RecebeParaEnvioViaFtp(tomador, t);
    EXPECT_EQ(read_text(t.v_DiretorioUploads + "/LIGADA/vai.txt"), "vai");
    EXPECT_TRUE(tem(eventos(1), "[LIGADA] [Processa busca de arquivos via FTP]")) << eventos(1);

    const std::string destino = pasta_remota("destino");
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    t.v_VincRxQuorvanel = true;
    t.v_DiretorioDecifrados = dir.file("decifrados");
    t.v_UsarSubpastaTarefaDn = sbtNao;
    fs::create_directories(t.v_DiretorioDecifrados);
    write_text(t.v_DiretorioDecifrados + "/r1.txt", "1");
    write_text(t.v_DiretorioDecifrados + "/r2.txt", "2");
    EXPECT_EQ(f_EnviaRecebidosViaFtp(tomador, "LIGADA", t), 2);
    EXPECT_EQ(nomes(home / destino), (Nomes{"r1.txt", "r2.txt"}));
    EXPECT_TRUE(tem(eventos(1), "[LIGADA] Transmissão FTP OK:")) << eventos(1);
    EXPECT_EQ(read_text(activity.data_folder + "Eventos6.log"), "");
    EXPECT_EQ(read_text(activity.data_folder + "Eventos7.log"), "");
}

// The uploads' event log on a device that fills up: no file leaves its folder without its
// "Transmissão FTP OK" line, the line that did not fit is not left torn, and once space returns
// each file goes with its line.
TEST_F(FtpSessionsTest, AFullLogDeviceKeepsTheSentFilesUntilTheirLineIsWritten) {
    QORVEX_SMALL_LOG_TMPFS(logs, dir.file("logs"));
    const std::string log = logs.folder() + "/Eventos7.log";
    configure([&log](t_CfgMonGenerico& cfg) { cfg.v_ArqRelat[7] = log; });
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = pasta_remota("destino");
    const std::string enviados = dir.file("enviados");
    t.v_CfgFtp.v_CfgMovAposOpUploadFtp = {auMove, "", enviados, 0};
    logs.fill_behind(log);
    const Nomes retidos{"r0.txt", "r1.txt", "r2.txt"};
    for (const std::string& nome : retidos) {
        write_text(t.v_DirOrigemFtpNaoVinc + "/" + nome, nome);
    }
    envia(t);
    EXPECT_EQ(nomes(t.v_DirOrigemFtpNaoVinc), retidos) << "moved without its line";

    logs.release();
    envia(t);
    EXPECT_EQ(nomes(t.v_DirOrigemFtpNaoVinc), Nomes{});
    EXPECT_EQ(nomes(enviados), retidos);
    const std::string tx = read_text(log);
    for (const std::string& nome : retidos) {
        EXPECT_TRUE(tem(tx, "Transmissão FTP OK:" + t.v_DirOrigemFtpNaoVinc + "/" + nome + "."))
            << tx;
    }
    EXPECT_EQ(qorvex::test::torn_line(tx), "");
}

// What proftpd received for each file, in full: a download is its data connection and the RETR
// (the listing gave the size), then the action after it; an upload is its data connection, the
// STOR under the temporary name, the size and digest checks on the same connection, and the
// rename. Binary mode is set once per connection; no folder change or size request on the side.
TEST_F(FtpSessionsTest, EachFileCostsOnlyItsTransferItsChecksAndItsRename) {
    const fs::path home = FtpServers::get().home();
    const std::string log = FtpServers::get().ftp_log();
    t_CfgTarefaEspecifica t = tarefa(conexao(Servidor::Ftp));
    const std::string origem = pasta_remota("origem");
    const std::string destino = pasta_remota("destino");
    const Nomes arquivos{"a.bin", "b.bin", "c.bin"};
    for (const std::string& nome : arquivos) {
        write_text((home / origem / nome).string(), conteudo(70000, nome[0]));
    }
    // Every command of a run after its listing, one a line.
    const auto pedidos_da_rodada = [&](const std::function<bool()>& rodada) {
        const std::size_t antes = fs::exists(log) ? read_text(log).size() : 0;
        EXPECT_TRUE(rodada());
        std::istringstream texto(read_text(log).substr(antes));
        std::vector<std::string> linhas;
        bool listou = false;
        for (std::string linha; std::getline(texto, linha);) {
            if (listou) {
                linhas.push_back(linha);
            }
            listou = listou || linha == "MLSD";
        }
        while (!linhas.empty() && linhas.back() == "QUIT") {
            linhas.pop_back();
        }
        return linhas;
    };

    t.v_CfgFtp.v_DiretorioInicialDownloadFtp = origem;
    t.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {auExclui, "", "", 0};
    std::vector<std::string> esperado;
    for (const std::string& nome : arquivos) {
        const std::string caminho = "/" + origem + "/" + nome;
        esperado.insert(esperado.end(), {"EPSV", "RETR " + caminho, "DELE " + caminho});
    }
    esperado.insert(esperado.begin() + 1, "TYPE I");
    EXPECT_EQ(pedidos_da_rodada([&] { return baixa(t); }), esperado);
    EXPECT_EQ(nomes(t.v_DirDestinoFtpNaoVinc), arquivos);

    for (const std::string& nome : arquivos) {
        fs::rename(t.v_DirDestinoFtpNaoVinc + "/" + nome, t.v_DirOrigemFtpNaoVinc + "/" + nome);
    }
    t.v_CfgFtp.v_DiretorioInicialUploadFtp = destino;
    const std::vector<std::string> enviados = pedidos_da_rodada([&] { return envia(t); });
    esperado.clear();
    for (const std::string& nome : arquivos) {
        // The temporary name is the server's to see only: it is taken from the STOR itself.
        const auto stor = std::find_if(enviados.begin(), enviados.end(), [&](const auto& l) {
            return l.rfind("STOR /" + destino + "/", 0) == 0 && tem(l, nome);
        });
        ASSERT_NE(stor, enviados.end()) << nome;
        const std::string temporario = stor->substr(5);
        esperado.insert(esperado.end(), {"EPSV", "STOR " + temporario, "SIZE " + temporario,
                                         "XSHA256 " + temporario, "RNFR " + temporario,
                                         "RNTO /" + destino + "/" + nome});
    }
    esperado.insert(esperado.begin() + 1, "TYPE I");
    EXPECT_EQ(enviados, esperado);
    for (const std::string& nome : arquivos) {
        EXPECT_EQ(read_text((home / destino / nome).string()), conteudo(70000, nome[0]));
    }
}

} // namespace
} // namespace qorvex::agent::test
