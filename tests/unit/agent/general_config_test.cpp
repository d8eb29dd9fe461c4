#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/config_ini.h"
#include "agent/core/config/general_config_keys.h"
#include "agent/core/config/password_coding.h"
#include "agent/core/config/task_config_keys.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/system_info.h"
#include "support/temp_dir.h"
#include "unit/agent/config_fill.h"

namespace qorvex::agent {
namespace {

struct Written {
    const char* section;
    const char* key;
    std::string value;
    bool plain = false; // written without history, so written even when empty
};

std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(read_text(file));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

class GeneralConfig : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path().string() + "/";
        set_clock([] { return std::chrono::system_clock::from_time_t(1700000000); });
    }
    void TearDown() override { set_clock({}); }

    std::string file() const { return data_ + "Qorvex.ini"; }
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }

    qorvex::test::TempDir dir_;
    std::string data_;
};

// Every key read from an empty file with its default, as the next save writes it.
TEST_F(GeneralConfig, EmptyFileGivesTheDefaultsAndSaveWritesEveryKey) {
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    ASSERT_TRUE(cfg.p_RegravaConfiguracaoGenerica(*cfg.v_CfgMonGenerico()));

    const std::string d = data_;
    const std::vector<Written> table = {
        {"Migrado", "CfgProcAdic12.2", "1"},
        {"Quorvanel", "ReinstanciaOcx", "Não"},
        {"Quorvanel", "ContextoLogon", "QUORVANEL"},
        {"Quorvanel", "UsuarioLogon", "TRATADOR"},
        {"Quorvanel", "SenhaLogon", f_CodificaSenha("")},
        {"Quorvanel", "ArqConfig", ""},
        {"Quorvanel", "QtdMaxSimultTx", "1"},
        {"Quorvanel", "QtdMaxSimultRx", "1"},
        {"Quorvanel", "QtdMaxErrosExcecao", "3"},
        {"Quorvanel", "TarefasParaleloTx", "0"},
        {"Quorvanel", "TarefasParaleloRx", "0"},
        {"Quorvanel", "TarefasParaleloDnFtp", "4"},
        {"Quorvanel", "TarefasParaleloUpFtp", "4"},
        {"Quorvanel", "TarefasParaleloEmail", "Não"},
        {"Quorvanel", "ContinuaCiclosAposErroComm", "Não"},
        {"Quorvanel", "SincronizarThreads", "Sim"},
        {"Quorvanel", "UsarSubPastasTarefas", "Não"},
        {"Quorvanel", "VisualizarStatus", "Não"},
        {"Quorvanel", "VisualizarProgresso", "Não"},
        {"Quorvanel", "HabilitaVisualizar", "Não"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaQuorvanel", "150000"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaRecibos", "150000"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaUploadGen", "150000"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaComandos", "150000"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaDownloadsAvulsos", "150000"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaUploadsAvulsos", "150000"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaDownloadsFtp", "150000"},
        {"TrataArquivosQuorvanel", "TempoDormeConsultaUploadsFtp", "150000"},
        {"TrataArquivosQuorvanel", "SegundosArquivoEstavel", "3"},
        {"TrataArquivosQuorvanel", "DespertarComArquivos", "Sim"},
        {"TrataArquivosQuorvanel", "AtivarEntradas", "Sim"},
        {"TrataArquivosQuorvanel", "AtivarRecibos", "Sim"},
        {"TrataArquivosQuorvanel", "AtivarGenericos", "Não"},
        {"TrataArquivosQuorvanel", "AtivarComandos", "Não"},
        {"TrataArquivosQuorvanel", "AtivarDownloadsAvulsos", "Sim"},
        {"TrataArquivosQuorvanel", "AtivarUploadsAvulsos", "Sim"},
        {"TrataArquivosQuorvanel", "AtivarDownloadsFtp", "Sim"},
        {"TrataArquivosQuorvanel", "AtivarUploadsFtp", "Sim"},
        {"Ativacoes", "ck0_0", "Sim,0,59,0"},
        {"AtivacoesUploadsFtp", "ck6_23", "Sim,0,59,0"},
        {"Logs", "ArqLogErros", d + "Erros.log"},
        {"Logs", "ArqMetricas", d + "Metricas/qorvex.prom"},
        {"Logs", "ArqRelatorio", d + "EventosEntradas.txt"},
        {"Logs", "ArqRelatorioUploadsEspecificos", d + "EventosUploadsEspecificos.txt"},
        {"Logs", "ArqRelatorioUploadGenericos", d + "EventosUploadsGenericos.txt"},
        {"Logs", "ArqRelatorioComandos", d + "EventosComandos.txt"},
        {"Logs", "ArqRelatorioDownloadsAvulsos", d + "EventosEntradasAvulsas.txt"},
        {"Logs", "ArqRelatorioUploadsAvulsos", d + "EventosUploadsAvulsos.txt"},
        {"Logs", "ArqRelatorioDownloadsFtp", d + "EventosDownloadsFtp.txt"},
        {"Logs", "ArqRelatorioUploadsFtp", d + "EventosUploadsFtp.txt"},
        {"Logs", "GeraLogErros", "Sim"},
        {"Logs", "GeraLogErrosParcial", "Não"},
        {"Logs", "GeraLogEventos", "SIM"},
        {"Logs", "SuprimeMensagensPrevias", "Sim"},
        {"Logs", "FormaGeracaoLog", "0"},
        {"Logs", "HistoricoDiasMaximo", "90"},
        {"Logs", "HistoricoTamanhoMaximoMB", "256"},
        {"Logs", "LogsAfastadosDiasMaximo", "30"},
        {"Logs", "LogsAfastadosTamanhoMaximoMB", "8192"},
        {"FTPMainframe", "Servidor", "127.0.0.1"},
        {"FTPMainframe", "FtpPort", "21"},
        {"FTPMainframe", "ServerTypeFtp", "0"},
        {"FTPMainframe", "Usuario", "tratador"},
        {"FTPMainframe", "Senha", f_CodificaSenha("")},
        {"FTPMainframe", "DiretorioInicialUpload", ""},
        {"FTPMainframe", "RefArqUpFtp", "*.*"},
        {"FTPMainframe", "DiretorioInicialDownload", ""},
        {"FTPMainframe", "RefConsultaFtp", ""},
        {"FTPMainframe", "TrataArqRxExistenteFtp", "0"},
        {"FTPMainframe", "CmdSiteInicial", ""},
        {"FTPMainframe", "TransferAscii", "Não"},
        {"FTPMainframe", "ModoPasv", "Sim"},
        {"FTPMainframe", "PrefixoArquivos", ""},
        {"FTPMainframe", "DelimLocal", "0"},
        {"FTPMainframe", "DelimRemoto", "0"},
        {"Logs", "GeraLogFtp", "Sim"},
        {"FTPMainframe", "ActiveMonitorFreeze", "Não"},
        {"Logs", "ArqLogFtp", d + "TraceFtp.log"},
        // Not migrated: the old layout's defaults, now in the new keys.
        {"ProcedimentosAdicionais", "UploadFTP.AcaoApos", "1"},
        {"ProcedimentosAdicionais", "UploadFTP.CaminhoApos", d + "EnviadosParaFTP"},
        {"ProcedimentosAdicionais", "UploadFTP.DiasManterApos", "999"},
        {"ProcedimentosAdicionais", "DownloadFTP.AcaoApos", "2"},
        {"ProcedimentosAdicionais", "UploadFTP.StrAltApos", "_", true},
        {"ProcedimentosAdicionais", "DownloadFTP.DiasManterApos", "999"},
        {"ProcedimentosAdicionais", "DownloadFTP.CaminhoApos", "", true},
        {"ProcedimentosAdicionais", "DownloadFTP.StrAltApos", "_", true},
        {"FTPMainframe", "Protocolo", "0"},
        {"FTPMainframe", "Account", ""},
        {"FTPMainframe", "UseMLIS", "Sim"},
        {"FTPMainframe", "ReadTimeOut", "60000"},
        {"FTPMainframe", "TransferTimeOut", "60000"},
        {"FTPMainframe", "ConnectTimeOut", "10000"},
        {"FTPMainframe", "EnviaNomeTemporario", "Sim"},
        {"FtpSSL", "EncriptSSL", "2"},
        {"FtpSSL", "DataPortProtection", "1"},
        {"FtpSSL", "UseCCC", "Sim"},
        {"FtpSSL", "AuthCmd", "0"},
        {"FtpSSL", "SSLVersions", "sslvSSLv23"},
        {"FtpSSH", "PrivateKeyPath", ""},
        {"FtpSSH", "PassPhrase", f_CodificaSenha("")},
        {"FtpSSH", "PublicKeyPath", ""},
        {"FtpSSH", "AuthModes", "1"},
        {"FtpSSH", "ReadBufferLen", "8192"},
        {"FtpSSH", "WriteBufferLen", "8192"},
        {"FtpSSL", "CaArquivo", ""},
        {"FtpSSL", "PinChavePublica", ""},
        {"FtpSSL", "AceitarQualquerCertificado", "Não"},
        {"FtpSSL", "PermitirSemTLS", "Não"},
        {"FtpSSH", "ArquivoKnownHosts", ""},
        {"FTPMainframe", "DescartaDnFtpZero", "Não"},
        {"BDUploads", "DataBaseName", "BDUploads"},
        {"BDUploads", "Usuario", ""},
        {"BDUploads", "Senha", f_CodificaSenha("")},
        {"BDUploads", "TabUploads", "CUploads"},
        {"ConexaoBD", "Manter", "Não"},
        {"NotificacoesMail", "EnvMailErros", "Não"},
        {"NotificacoesMail", "SGeralMailErros", "Não"},
        {"NotificacoesMail", "SUpQuorvanelMailErros", "Não"},
        {"NotificacoesMail", "SDnQuorvanelMailErros", "Não"},
        {"NotificacoesMail", "SUpAvulsosQuorvanelMailErros", "Não"},
        {"NotificacoesMail", "SDnAvulsosQuorvanelMailErros", "Não"},
        {"NotificacoesMail", "SUpGenErros", "Não"},
        {"NotificacoesMail", "SComandosMailErros", "Não"},
        {"NotificacoesMail", "SUpFtpMailErros", "Não"},
        {"NotificacoesMail", "SDnFtpMailErros", "Não"},
        {"NotificacoesMail", "SMailOrigemErros", "qorvex@localhost"},
        {"NotificacoesMail", "SMailDestErros", "qorvex@localhost"},
        {"NotificacoesMail", "ServSmtp", "localhost"},
        {"NotificacoesMail", "PeriodMailErros", "0"},
        {"NotificacoesMail", "CorpoMailErros", "[TextoAutomatico]"},
        {"NotificacoesMail", "AssuntoMailErros", "[AssuntoAutomatico]"},
        {"Tarefas", "ModoExibicao", "0"},
    };
    const IniDocument doc = ini_snapshot(file());
    // An empty value equals the missing key it would replace, so it is not written.
    std::size_t written = 0;
    for (const auto& row : table) {
        const bool present = row.plain || !row.value.empty();
        EXPECT_EQ(doc.get(row.section, row.key).has_value(), present) << row.key;
        EXPECT_EQ(doc.read(row.section, row.key, ""), row.value) << row.key;
        written += present ? 1 : 0;
    }
    for (const auto& [section, key] :
         {std::pair{"Quorvanel", "QtdMaxAcoesParalelas"}, std::pair{"BDUploads", "AliasBD"}}) {
        EXPECT_FALSE(doc.get(section, key).has_value()) << key << " is never written";
    }
    // Every window cell of every kind, and nothing beyond the rows above.
    std::size_t keys = 0;
    for (const auto& section : doc.section_names()) {
        keys += doc.key_names(section).size();
    }
    EXPECT_EQ(keys, written - 2 + 8 * 168);

    const auto rec = cfg.v_CfgMonGenerico();
    const PerKind<bool> enabled = {true, true, false, false, true, true, true, true};
    EXPECT_EQ(rec->v_Ativar, enabled);
    EXPECT_EQ(rec->v_JanelasAtivacao[3][2][5], (t_JanHora{true, 0, 59, 0}));
    EXPECT_EQ(rec->v_CfgFtp.v_SSLVersions, set_bit(sslvSSLv23));
    EXPECT_EQ(rec->v_CfgFtp.v_AuthModes, set_bit(amTodos));
}

TEST_F(GeneralConfig, DefaultsThatFollowOtherKeys) {
    write("[Quorvanel]\nQtdMaxAcoesParalelas=4\n[TrataArquivosQuorvanel]\n"
          "TempoDormeConsultaQuorvanel=30000\n[BDUploads]\nAliasBD=Base1\n"
          "[AtivacoesComandos]\nck2_7=Não,10,20,5\nck2_8=sim,x\n");
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    const auto rec = cfg.v_CfgMonGenerico();
    const PerKind<int> simult = {4, 4, 4, 0, 4, 4, 0, 0};
    EXPECT_EQ(rec->v_QtdMaxSimult, simult);
    const PerKind<std::int64_t> sleep = {30000,  30000,  30000,  30000,
                                         150000, 150000, 150000, 150000};
    EXPECT_EQ(rec->v_TempoDormeConsulta, sleep);
    EXPECT_EQ(rec->v_DataBaseNameUploads, "Base1");
    EXPECT_EQ(rec->v_JanelasAtivacao[3][2][7], (t_JanHora{false, 10, 20, 5}));
    EXPECT_EQ(rec->v_JanelasAtivacao[3][2][8], (t_JanHora{true, 0, 59, 0}));
}

// Defaults marked "current entry" keep what the record in force holds.
TEST_F(GeneralConfig, CurrentEntryDefaultsComeFromThePreviousLoad) {
    write("[Quorvanel]\nTarefasParaleloTx=3\nTarefasParaleloRx=2\nTarefasParaleloEmail=S\n");
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    write("[Quorvanel]\n");
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_TarefasParalelo[1], 3);
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_TarefasParalelo[0], 2);
    EXPECT_TRUE(cfg.v_CfgMonGenerico()->v_TarefasParaleloEmail);
}

TEST_F(GeneralConfig, TheTwoBooleanTests) {
    struct Case {
        const char* value;
        bool equals_sim; // "AtivarGenericos"
        bool truthy;     // "EnvMailErros"
    };
    for (const Case& c :
         {Case{"SIM", true, true}, Case{"sim", true, true}, Case{"S", false, true},
          Case{"Y", false, true}, Case{"OK", false, true}, Case{"1", false, true},
          Case{"N", false, false}, Case{"Não", false, false}, Case{"Sim ", true, true}}) {
        write(std::string("[TrataArquivosQuorvanel]\nAtivarGenericos=") + c.value +
              "\n[NotificacoesMail]\nEnvMailErros=" + c.value + "\n");
        AgentConfig cfg(data_);
        ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
        EXPECT_EQ(cfg.v_CfgMonGenerico()->v_Ativar[2], c.equals_sim) << c.value;
        EXPECT_EQ(cfg.v_CfgMonGenerico()->v_EnvMailErros, c.truthy) << c.value;
    }
}

TEST_F(GeneralConfig, IntervalThatIsNotANumberFailsTheLoadAndKeepsTheRecord) {
    write("[TrataArquivosQuorvanel]\nTempoDormeConsultaQuorvanel=60000\n");
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    write("[Quorvanel]\nContextoLogon=OUTRO\n[TrataArquivosQuorvanel]\n"
          "TempoDormeConsultaQuorvanel=60000\nTempoDormeConsultaComandos=abc\n");
    const std::string error = cfg.p_CarregaConfiguracaoGenerica();
    EXPECT_NE(error.find("TempoDormeConsultaComandos"), std::string::npos) << error;
    EXPECT_NE(error.find("abc"), std::string::npos) << error;
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_ContextoQuorvanelLogon, "QUORVANEL");
    // The lock was released: the next load runs.
    write("[TrataArquivosQuorvanel]\nTempoDormeConsultaQuorvanel=1\n");
    EXPECT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_TempoDormeConsulta[3], 1);
}

// A general file that another user could change, itself or through its folder, is not used: a
// reload keeps the record in force, the first load of a process takes the defaults, and both say
// which file and why.
TEST_F(GeneralConfig, AFileOthersCouldChangeIsNotUsed) {
    namespace fs = std::filesystem;
    write("[Quorvanel]\nContextoLogon=OUTRO\n");
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    write("[Quorvanel]\nContextoLogon=INTRUSO\n");
    const std::string prefix = "Arquivo de configuração recusado, ";
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {file(), prefix + "pode ser alterado pelo grupo ou por outros usuários: " + file()},
        {dir_.path().string(),
         prefix + "sua pasta pode ser alterada pelo grupo ou por outros usuários: " + file()},
    };
    for (const auto& c : cases) {
        fs::permissions(c.path, fs::perms::others_write, fs::perm_options::add);
        EXPECT_EQ(cfg.p_CarregaConfiguracaoGenerica(), c.line);
        EXPECT_EQ(cfg.v_CfgMonGenerico()->v_ContextoQuorvanelLogon, "OUTRO");
        AgentConfig first(data_);
        EXPECT_EQ(first.p_CarregaConfiguracaoInicial(), c.line);
        EXPECT_EQ(first.v_CfgMonGenerico()->v_ContextoQuorvanelLogon, "QUORVANEL");
        fs::permissions(c.path, fs::perms::others_write, fs::perm_options::remove);
    }
    EXPECT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_ContextoQuorvanelLogon, "INTRUSO");
}

// A reload of an unchanged file keeps the record in force, the activity tick the agent writes
// into the file included; every other change is loaded, an error is said again at every reload
// until it is mended.
TEST_F(GeneralConfig, AReloadReadsTheFileOnlyWhenItChanged) {
    const auto section = [](const std::string& comandos) {
        return "[Quorvanel]\nContextoLogon=A\n[TrataArquivosQuorvanel]"
               "\nTempoDormeConsultaComandos=" +
               comandos + "\n";
    };
    write(section("60000"));
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    const auto loaded = cfg.v_CfgMonGenerico();
    ASSERT_TRUE(f_GravaIni(file(), "Monitor", "GetTickCount", "123456"));
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico(), loaded);

    // Written in place at once with the same size: the stamps may not have moved.
    write(section("70000"));
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_TempoDormeConsulta[3], 70000);

    write(section("abcde"));
    const std::string error = cfg.p_CarregaConfiguracaoGenerica();
    EXPECT_NE(error.find("abcde"), std::string::npos) << error;
    EXPECT_EQ(cfg.p_CarregaConfiguracaoGenerica(), error);
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_TempoDormeConsulta[3], 70000);

    // Once the file is old enough for its identity to tell, a change through the INI routines,
    // as the configuration program saves, is still seen.
    write(section("80000"));
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    ASSERT_TRUE(f_GravaIni(file(), "Quorvanel", "ContextoLogon", "B"));
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_ContextoQuorvanelLogon, "B");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_TempoDormeConsulta[3], 80000);
}

TEST_F(GeneralConfig, SavedRecordLoadsBackEqual) {
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    t_CfgMonGenerico rec = *cfg.v_CfgMonGenerico();
    test::fill_rows(general_quorvanel_keys(), rec, 0);
    test::fill_rows(general_log_keys(), rec, 100);
    test::fill_rows(general_other_keys(), rec, 200);
    test::fill_rows(ftp_head_keys(), rec.v_CfgFtp, 300);
    test::fill_rows(ftp_tail_keys(), rec.v_CfgFtp, 400);
    test::fill_rows(after_op_keys(), rec.v_CfgFtp.v_CfgMovAposOpUploadFtp, 500);
    test::fill_rows(after_op_keys(), rec.v_CfgFtp.v_CfgMovAposOpDownloadFtp, 600);
    rec.v_QtdMaxSimult = {7, 8, 7, 0, 7, 8, 0, 0};
    for (int k = 0; k < kSessionKinds; ++k) {
        rec.v_JanelasAtivacao[k][k % 7][k] = t_JanHora{false, std::uint16_t(k), 30, k * 3};
    }
    ASSERT_TRUE(cfg.p_RegravaConfiguracaoGenerica(rec));

    AgentConfig reloaded(data_);
    ASSERT_EQ(reloaded.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_TRUE(reloaded.v_MigradoProcAdicGen());
    EXPECT_EQ(reloaded.v_CfgMonGenerico()->v_CfgFtp, rec.v_CfgFtp);
    EXPECT_EQ(reloaded.v_CfgMonGenerico()->v_JanelasAtivacao, rec.v_JanelasAtivacao);
    EXPECT_EQ(*reloaded.v_CfgMonGenerico(), rec);
    // The mail body is kept on one line.
    EXPECT_NE(read_text(file()).find("\\#013\\#010linha \\#092 2\\#009;"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0U) << "the file holds coded passwords";
}

// Every token of the log, and its decoding with the password coding, for a search of secrets:
// a coded password is a token of its own and decodes back to the plain one.
std::vector<std::string> tokens_and_decodings(const std::string& text) {
    std::vector<std::string> found;
    std::string token;
    const auto flush = [&] {
        if (!token.empty()) {
            found.push_back(token);
            found.push_back(f_DecodificaSenha(token));
            found.push_back(f_DecodificaSenha(std::string(1, '\xFE') + token));
        }
        token.clear();
    };
    for (const char c : text) {
        if (c == '"' || c == '|' || c == '=' || c == ' ' || c == '\r' || c == '\n') {
            flush();
        } else {
            token += c;
        }
    }
    flush();
    return found;
}

mode_t mode_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

TEST_F(GeneralConfig, HistoryLogShowsEachChangeOnceAndNoSecretInAnyForm) {
    const ScopedUmask umask(022);
    write("[Quorvanel]\nSenhaLogon=segredo\n");
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_SenhaQuorvanelLogon, "segredo");
    t_CfgMonGenerico rec = *cfg.v_CfgMonGenerico();
    rec.v_UsuarioQuorvanelLogon = "OPERADOR";
    rec.v_SenhaBDUploads = "bdsenha1";
    rec.v_CfgFtp.v_PasswordFtp = "ftpsenha1";
    rec.v_DataBaseNameUploads = "host=db1 user=[UserId] password=cadeia1";
    ASSERT_TRUE(cfg.p_RegravaConfiguracaoGenerica(rec));
    // Changed again, so that the coded values of the first save are the "before" of a line.
    rec.v_SenhaQuorvanelLogon = "segredo2";
    rec.v_SenhaBDUploads = "";
    rec.v_CfgFtp.v_PasswordFtp = "ftpsenha2";
    rec.v_DataBaseNameUploads = "postgresql://u:cadeia2@db1/x";
    ASSERT_TRUE(cfg.p_RegravaConfiguracaoGenerica(rec));

    const std::string log = data_ + "HistConfig/Qorvex_Config.log";
    const auto lines = lines_of(log);
    EXPECT_EQ(ini_snapshot(file()).get("Quorvanel", "SenhaLogon"), f_CodificaSenha("segredo2"));
    const std::string prefix = format_date_time(now(), "dd/mm/yyyy hh:nn:ss") +
                               "| Qorvex.ini | alterado por " + f_UsuarioLogado() + " | ";
    for (const std::string& expected : {
             "[Quorvanel] | UsuarioLogon | antes=\"\" | depois=\"OPERADOR\" |",
             "[Quorvanel] | SenhaLogon | antes=(oculta) | depois=(alterada) |",
             "[BDUploads] | Senha | antes=\"\" | depois=(alterada) |",
             "[BDUploads] | Senha | antes=(oculta) | depois=\"\" |",
             // Shown in its log form, with the user's place as a value.
             "[BDUploads] | DataBaseName | antes=\"host=db1 user='[UserId]' password=****\" | "
             "depois=\"postgresql://u:****@db1/x\" |",
         }) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), prefix + expected), lines.end())
            << expected;
    }
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(),
                   prefix + "[Quorvanel] | SenhaLogon | antes=(oculta) | depois=(alterada) |"),
        2);
    for (const std::string& token : tokens_and_decodings(read_text(log))) {
        for (const char* secret : {"segredo", "bdsenha1", "ftpsenha", "cadeia1", "cadeia2"}) {
            EXPECT_EQ(token.find(secret), std::string::npos) << token;
        }
    }
    // One line per key written: the whole file was new.
    EXPECT_GT(lines.size(), 1400U);
    EXPECT_EQ(mode_of(log), 0600U);
    EXPECT_EQ(mode_of(data_ + "HistConfig"), 0700U);

    ASSERT_TRUE(cfg.p_RegravaConfiguracaoGenerica(rec));
    EXPECT_EQ(lines_of(log).size(), lines.size()) << "an unchanged save leaves no line";
}

TEST_F(GeneralConfig, TaskHistoryHoldsNoSecretAndOldLogsAreNarrowed) {
    const ScopedUmask umask(022);
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    // Logs left by earlier versions, readable by all.
    const std::string general_log = data_ + "HistConfig/Qorvex_Config.log";
    const std::string task_log = data_ + "Qorvex.tsk/HistConfig/Qorvex_Config.log";
    for (const std::string& log : {general_log, task_log}) {
        std::filesystem::create_directories(f_Pasta(log));
        ::chmod(f_Pasta(log).c_str(), 0755);
        std::ofstream(log) << "velha\r\n";
        ::chmod(log.c_str(), 0644);
    }
    cfg.narrow_history_logs();
    EXPECT_EQ(mode_of(general_log), 0600U);
    EXPECT_EQ(mode_of(f_Pasta(general_log)), 0700U);
    EXPECT_EQ(mode_of(task_log), 0600U);

    // The writer narrows a log it finds open to others, too.
    ::chmod(task_log.c_str(), 0644);
    t_CfgTarefaEspecifica rec;
    rec.v_SenhaQuorvanelLogon = "tarefa1";
    rec.v_CfgFtp.v_PasswordFtp = "ftptarefa1";
    rec.v_CfgFtp.v_PassPhrase = "frase1";
    ASSERT_TRUE(cfg.p_RegravaConfiguracaoEspecifica("T1", rec));
    EXPECT_EQ(mode_of(task_log), 0600U);
    const std::string text = read_text(task_log);
    EXPECT_NE(text.find("| [FtpSSH] | PassPhrase | antes=\"\" | depois=(alterada) |"),
              std::string::npos);
    for (const std::string& token : tokens_and_decodings(text)) {
        for (const char* secret : {"tarefa1", "ftptarefa1", "frase1"}) {
            EXPECT_EQ(token.find(secret), std::string::npos) << token;
        }
    }
}

TEST_F(GeneralConfig, HistoryRulesForSingleWrites) {
    const std::string log = data_ + "HistConfig/Qorvex_Config.log";
    p_GravaIniComHistCfg(file(), "S", "K", "abc");
    p_GravaIniComHistCfg(file(), "S", "K", "abc");
    p_GravaIniComHistCfg(file(), "S", "K", "\"abc\"");
    p_GravaIniComHistCfg(file(), "S", "K", "\"x y\"");
    const auto lines = lines_of(log);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("| [S] | K | antes=\"\" | depois=\"abc\" |"), std::string::npos);
    EXPECT_NE(lines[1].find("| [S] | K | antes=\"abc\" | depois=\"x y\" |"), std::string::npos);
    EXPECT_EQ(f_LerArqIni(file(), "S", "K"), "x y");

    // Clearing a default deletes the key instead of writing it.
    p_GravaIniComHistCfgEx(file(), "S", "K", "padrao", true, "padrao");
    EXPECT_FALSE(ini_snapshot(file()).get("S", "K").has_value());
    EXPECT_EQ(f_LerArqIniDef(file(), "S", "K", "d"), "d");
    p_GravaArquivoIni(file(), "S", "E", "");
    EXPECT_EQ(f_LerArqIniDef(file(), "S", "E", "d"), "d") << "an empty value reads as the default";
    p_LimpaChaveIni(file(), "S", "E");
    EXPECT_FALSE(ini_snapshot(file()).get("S", "E").has_value());
}

TEST_F(GeneralConfig, InstallationDefaultsFileSetsThePasswordsAndMail) {
    std::ofstream(data_ + "QorvexPadroes.ini")
        << "[Padroes]\nSenhaLogon=" << f_CodificaSenha("s1") << "\nSenhaFtp=s2\n"
        << "ServSmtp=smtp.exemplo\n";
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_SenhaQuorvanelLogon, "s1");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_CfgFtp.v_PasswordFtp, "s2");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_ServSmtp, "smtp.exemplo");
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_MailOrigemErros, "qorvex@localhost");
}

} // namespace
} // namespace qorvex::agent
