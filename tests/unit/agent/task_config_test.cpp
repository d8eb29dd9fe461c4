#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/password_coding.h"
#include "agent/core/config/task_config_keys.h"
#include "shared/datetime.h"
#include "shared/ini.h"
#include "support/temp_dir.h"
#include "unit/agent/config_fill.h"

namespace qorvex::agent {
namespace {

class TaskConfig : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path().string() + "/";
        // 1700000000 is 14 November 2023, 22:13:20 UTC, the source of the 14/11/2023 expected
        // below. With the clock fixed, dates stamped by the code can be compared with now() for
        // exact equality.
        set_clock([] { return std::chrono::system_clock::from_time_t(1700000000); });
    }
    // Passes an empty clock so that the fixed one does not stay in force for later tests in the
    // same process.
    void TearDown() override { set_clock({}); }

    // The key is used unchanged as the file name, so "Tarefa A" becomes Qorvex.tsk/Tarefa A.ini,
    // space included.
    std::string task(const std::string& key) const { return data_ + "Qorvex.tsk/" + key + ".ini"; }
    // A second call for the same key replaces the whole file, because the stream truncates it. The
    // temporary stream closes at the end of the statement, so the text is in the file before the
    // next load.
    void write_task(const std::string& key, const std::string& text) const {
        std::filesystem::create_directories(data_ + "Qorvex.tsk");
        std::ofstream(task(key), std::ios::binary) << text;
    }
    // Each call starts from a new record, so nothing from an earlier load can hide a field this
    // load failed to set.
    t_CfgTarefaEspecifica load(AgentConfig& cfg, const std::string& key) const {
        t_CfgTarefaEspecifica rec;
        cfg.p_CarregaConfiguracaoEspecifica(key, rec);
        return rec;
    }

    qorvex::test::TempDir dir_;
    // Ends in a slash because paths are built from it by plain concatenation.
    std::string data_;
};

TEST_F(TaskConfig, MissingFileGivesTheDefaults) {
    AgentConfig cfg(data_);
    // This test writes no Qorvex.ini, and the general load must still return the empty string.
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    const auto rec = load(cfg, "T1");
    EXPECT_EQ(rec.v_TarefaChave, "T1");
    EXPECT_EQ(rec.v_DescricaoTarefa, "Atividades da tarefa T1");
    EXPECT_EQ(rec.v_DescricaoParaUpload, "Envio de arquivos da tarefa T1");
    EXPECT_EQ(rec.v_DestinoParaUpload, "?");
    EXPECT_EQ(rec.v_DiretorioDecifrados, data_ + "Recebidos");
    EXPECT_EQ(rec.v_DirOrigemFtpNaoVinc, data_ + "Recebidos");
    EXPECT_EQ(rec.v_DirDestinoFtpNaoVinc, data_ + "Transmitir");
    EXPECT_EQ(rec.v_TipoBloqueio, 2);
    EXPECT_TRUE(rec.v_ExecutarRxQuorvanel && rec.v_ExecutarTxQuorvanel && rec.v_GerarJcl);
    EXPECT_FALSE(rec.v_ExecUploadFtp || rec.v_ExecutarArqComandos || rec.v_NaoMarcaComoRx);
    EXPECT_EQ(rec.v_ModeloJcl, "");
    EXPECT_EQ(rec.v_FiltroDestino, "T1");
    EXPECT_EQ(rec.v_FiltroStatusDest, 2);
    EXPECT_EQ(rec.v_filtroDataRef, "14/11/2023");
    EXPECT_EQ(rec.v_CfgMovAposOpUploadQrv, (t_CfgMovAposOp{auNada, "_", "", 999}));
    EXPECT_EQ(rec.v_PerCmd.v_Intervalo, 1.0);
    // now() counts days with the time as a fraction, so its floor is today at midnight.
    EXPECT_EQ(rec.v_PerCmd.v_DataAgenda, std::floor(now()));
    // 1439 of the day's 1440 minutes is 23:59, the default end time.
    EXPECT_NEAR(rec.v_PerCmd.v_HoraAgendaFim, 1439.0 / 1440.0, 1e-12);
    EXPECT_TRUE(rec.v_PerCmd.v_HoraChecked && rec.v_PerCmd.v_HoraFimChecked);
    EXPECT_EQ(rec.v_CfgFtp, cfg.v_CfgMonGenerico()->v_CfgFtp);
    // A task without a file keeps a zero creation date. An existing file that lacks its dates gets
    // them filled in, as the later tests show.
    EXPECT_EQ(rec.v_DataCriacao, 0);
    // Loading a task that has no file must not make it appear in the list of tasks.
    EXPECT_EQ(cfg.f_LerNomesTarefas(), "");
}

TEST_F(TaskConfig, UnreadableValuesTakeTheirFallbacks) {
    // Each filter and schedule value breaks its key's format: letters for numbers, 31 February,
    // hour 25. T1=SIM is valid and turns the FTP upload on.
    write_task("T1", "[FiltrosConsulta]\nStatusDest=x\nStatusLogon=y\nDataRefExclusao=31/02/2023\n"
                     "HoraExclusao=25:00:00\n[Comandos]\nPerCmdIntervalo=z\nPerCmdHoraAgenda=?\n"
                     "[ProcessarNoMainframe]\nT1=SIM\n");
    AgentConfig cfg(data_);
    const auto rec = load(cfg, "T1");
    // An unreadable value need not give the same result as a missing one: without a file this
    // field is 2, with "x" it is 0.
    EXPECT_EQ(rec.v_FiltroStatusDest, 0);
    EXPECT_EQ(rec.v_FiltroStatusLogon, 2);
    EXPECT_EQ(rec.v_FiltroDataExclusao, std::floor(now()));
    EXPECT_EQ(rec.v_FiltroHoraExclusao, 0);
    EXPECT_EQ(rec.v_PerCmd.v_Intervalo, 1.0);
    // The fraction of now() is the current time of day, so this hour falls back to the present
    // moment, while the exclusion hour above falls back to midnight.
    EXPECT_NEAR(rec.v_PerCmd.v_HoraAgenda, now() - std::floor(now()), 1e-9);
    EXPECT_TRUE(rec.v_ExecUploadFtp) << "the FTP upload switch is keyed by the task key";
    // Nothing in the file names a model, yet the result differs from the empty string that a
    // missing file gives.
    EXPECT_EQ(rec.v_ModeloJcl, "ModeloJCL.JCL");
}

TEST_F(TaskConfig, SavedTaskLoadsBackEqualInTheNewLayout) {
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    t_CfgTarefaEspecifica rec = load(cfg, "Tarefa A");
    int seed = 0;
    for (const auto* table :
         {&task_head_keys(), &task_commands_keys(), &task_filter_keys(), &task_tail_keys()}) {
        test::fill_rows(*table, rec, seed += 100);
    }
    test::fill_rows(ftp_head_keys(), rec.v_CfgFtp, seed += 100);
    test::fill_rows(ftp_tail_keys(), rec.v_CfgFtp, seed += 100);
    for (auto* op : {&rec.v_CfgMovAposOpUploadQrv, &rec.v_CfgMovAposOpErroValidacaoAntesUpQrv,
                     &rec.v_CfgMovAposOpComando, &rec.v_CfgFtp.v_CfgMovAposOpUploadFtp,
                     &rec.v_CfgFtp.v_CfgMovAposOpDownloadFtp}) {
        test::fill_rows(after_op_keys(), *op, seed += 10);
    }
    for (const auto& slot : task_schedules()) {
        test::fill_rows(schedule_keys(), rec.*slot.field, seed += 10);
    }
    rec.v_ProcAdicTxRxQuorvanel.v_Rx.v_Depois.v_PorGrupo = {true, "depois.sh $ARQ", 1};
    rec.v_ProcAdicTxRxFtp.v_Tx.v_Antes.v_PorCadaArquivo = {true, "antes.sh", 2};
    rec.v_QualConfigFtp = 1;
    rec.v_DataUltimaExecucao = 45001.25;
    rec.v_FiltroDataRefFinal = "10/12/2026"; // the end of an "Int" search is kept too
    rec.v_DataCriacao = 45000.5;
    rec.v_DescricaoParaUpload.clear(); // far beyond any read buffer: 6,011 letters, 12,022 bytes
    for (int i = 0; i < 6011; ++i) {
        rec.v_DescricaoParaUpload += "ç";
    }
    ASSERT_TRUE(cfg.p_RegravaConfiguracaoEspecifica("Tarefa A", rec));

    t_CfgTarefaEspecifica back;
    back.v_DataUltimaExecucao = 45001.25; // fields without a key keep the caller's value
    bool migrated = false;
    cfg.p_CarregaConfiguracaoEspecifica("Tarefa A", back, &migrated);
    EXPECT_TRUE(migrated);
    EXPECT_EQ(back.v_DataAlteracao, now());
    rec.v_DataAlteracao = now();
    rec.v_TarefaChave = "Tarefa A";
    EXPECT_EQ(back.v_CfgFtp, rec.v_CfgFtp);
    EXPECT_EQ(back.v_ProcAdicTxRxQuorvanel, rec.v_ProcAdicTxRxQuorvanel);
    EXPECT_EQ(back, rec);
    EXPECT_EQ(cfg.f_LerNomesTarefas(), "Tarefa A");

    const IniDocument doc = ini_snapshot(task("Tarefa A"));
    EXPECT_EQ(doc.read("ProcedimentosAdicionais", "Quorvanel.Rx.Depois.PorGrupo.Nome", ""),
              "depois.sh $ARQ");
    EXPECT_EQ(doc.read("ProcedimentosAdicionais", "FTP.Tx.Antes.PorArquivo.Executar", ""), "Sim");
    for (const char* key :
         {"PerEnvQrv", "PerEnvQrvIntervalo", "PerEnvTipoAgenda", "PerEnvHoraFimChecked"}) {
        EXPECT_TRUE(doc.get("Uploads", key).has_value()) << key;
    }
    for (const char* key : {"PerCmd", "PerCmdIntervalo", "PerCmdTipoAgenda"}) {
        EXPECT_TRUE(doc.get("Comandos", key).has_value()) << key;
    }
    EXPECT_EQ(doc.read("FtpSSH", "PassPhrase", "").rfind(f_CodificaSenha(""), 0), 0U)
        << "the key's pass phrase is stored coded";
}

TEST_F(TaskConfig, OldLayoutIsReadAndConvertedOnTheFirstSave) {
    write_task("Velha", "[Uploads]\nAcaoApos=1\nCaminhoApos=/enviados\nDiasManterApos=30\n"
                        "StrAltApos=-\nAcaoAposErroValidacao=2\nCaminhoAposErroValidacao=/erro\n"
                        "ExecAntesTx=SIM\nNomeExecAntesTx=prep.sh\nTipoExecAntesTx=1\n"
                        "ExecDepoisTodosTx=S\n"
                        "[Downloads]\nExecDepoisRx=sim\nNomeExecDepoisRx=pos.sh\n"
                        "[Comandos]\nAcaoApos=3\nStrAltApos=#\n"
                        "[FTPMainframe]\nQualConfigFtp=1\nAposDownload=2\nPrefixoFtpRen=ok_\n"
                        "[OperacoesFtp]\nAcaoAposEnviarFtp=0\n"
                        "[Diretorios]\nEnviadosParaMainframe=/ftp/enviados\n"
                        "[ProcedimentosAdicionais]\nUploadQuorvanel.AcaoApos=7\n");
    AgentConfig cfg(data_);
    bool migrated = true;
    t_CfgTarefaEspecifica rec;
    cfg.p_CarregaConfiguracaoEspecifica("Velha", rec, &migrated);
    EXPECT_FALSE(migrated);
    EXPECT_EQ(rec.v_CfgMovAposOpUploadQrv, (t_CfgMovAposOp{auMove, "-", "/enviados", 30}));
    EXPECT_EQ(rec.v_CfgMovAposOpErroValidacaoAntesUpQrv,
              (t_CfgMovAposOp{auExclui, "_", "/erro", 999}));
    EXPECT_EQ(rec.v_CfgMovAposOpComando, (t_CfgMovAposOp{auAltCaractere, "#", "", 999}));
    EXPECT_EQ(rec.v_ProcAdicTxRxQuorvanel.v_Tx.v_Antes.v_PorCadaArquivo,
              (t_CfgProcAdic{true, "prep.sh", 1}));
    EXPECT_FALSE(rec.v_ProcAdicTxRxQuorvanel.v_Tx.v_Depois.v_PorGrupo.v_Executar)
        << "the old keys take = SIM, not the truthy test";
    EXPECT_EQ(rec.v_ProcAdicTxRxQuorvanel.v_Rx.v_Depois.v_PorCadaArquivo,
              (t_CfgProcAdic{true, "pos.sh", 0}));
    EXPECT_EQ(rec.v_CfgFtp.v_CfgMovAposOpDownloadFtp,
              (t_CfgMovAposOp{auInserePrefixo, "ok_", "", 999}));
    EXPECT_EQ(rec.v_CfgFtp.v_CfgMovAposOpUploadFtp,
              (t_CfgMovAposOp{auMove, "_", "/ftp/enviados", 999}));
    // Dates missing from an existing file are taken from the file; a read writes nothing.
    EXPECT_NE(rec.v_DataAlteracao, 0);
    EXPECT_NE(rec.v_DataCriacao, 0);
    EXPECT_FALSE(ini_snapshot(task("Velha")).get("Tarefa", "DataAlteracao").has_value());
    EXPECT_FALSE(ini_snapshot(task("Velha")).get("Tarefa", "DataCriacao").has_value());

    ASSERT_TRUE(cfg.p_RegravaConfiguracaoEspecifica("Velha", rec));
    t_CfgTarefaEspecifica back;
    cfg.p_CarregaConfiguracaoEspecifica("Velha", back, &migrated);
    EXPECT_TRUE(migrated);
    rec.v_DataAlteracao = now();
    EXPECT_EQ(back, rec);
}

TEST_F(TaskConfig, TaskWithoutItsOwnFtpUsesTheGeneralConnection) {
    std::ofstream(data_ + "Qorvex.ini") << "[FTPMainframe]\nServidor=geral.exemplo\n";
    write_task("T2", "[FTPMainframe]\nQualConfigFtp=0\nServidor=propria.exemplo\n");
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    EXPECT_EQ(load(cfg, "T2").v_CfgFtp.v_ServidorFTP, "geral.exemplo");
    // The same AgentConfig is used again after the file changed, so the load has to pick up the
    // new text instead of an earlier reading.
    write_task("T2", "[FTPMainframe]\nQualConfigFtp=1\nServidor=propria.exemplo\n");
    EXPECT_EQ(load(cfg, "T2").v_CfgFtp.v_ServidorFTP, "propria.exemplo");
}

TEST_F(TaskConfig, SummaryLeavesTheListedFieldsAsTheFullLoadDoes) {
    std::ofstream(data_ + "Qorvex.ini") << "[FTPMainframe]\nServidor=geral.exemplo\n";
    AgentConfig cfg(data_);
    ASSERT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
    // Writes the file, loads it both ways and compares the fields the summary promises. It returns
    // the summary so that callers can also check actual values, since both loads could agree on a
    // wrong one.
    const auto same = [&](const std::string& key, const std::string& text) {
        SCOPED_TRACE(key);
        write_task(key, text);
        t_CfgTarefaEspecifica summary;
        cfg.load_task_summary(key, summary);
        // Both take missing dates from the file, which neither changes.
        const t_CfgTarefaEspecifica full = load(cfg, key);
        EXPECT_EQ(summary.v_TarefaChave, full.v_TarefaChave);
        EXPECT_EQ(summary.v_DescricaoTarefa, full.v_DescricaoTarefa);
        EXPECT_EQ(summary.v_ExecutarTxQuorvanel, full.v_ExecutarTxQuorvanel);
        EXPECT_EQ(summary.v_ExecutarRxQuorvanel, full.v_ExecutarRxQuorvanel);
        EXPECT_EQ(summary.v_ExecutarArqComandos, full.v_ExecutarArqComandos);
        EXPECT_EQ(summary.v_ExecUploadFtp, full.v_ExecUploadFtp);
        EXPECT_EQ(summary.v_ExecDownloadFtp, full.v_ExecDownloadFtp);
        EXPECT_EQ(summary.v_QualConfigFtp, full.v_QualConfigFtp);
        EXPECT_EQ(summary.v_CfgFtp.v_ServidorFTP, full.v_CfgFtp.v_ServidorFTP);
        EXPECT_EQ(summary.v_CfgFtp.v_UserNameFtp, full.v_CfgFtp.v_UserNameFtp);
        EXPECT_EQ(summary.v_DataCriacao, full.v_DataCriacao);
        EXPECT_EQ(summary.v_DataAlteracao, full.v_DataAlteracao);
        EXPECT_NE(summary.v_DataCriacao, 0);
        EXPECT_NE(summary.v_DataAlteracao, 0);
        return summary;
    };
    // An empty file still counts as existing: it gets default texts and the general server, and
    // its dates are filled in.
    const auto defaults = same("Vazia", "");
    EXPECT_EQ(defaults.v_DescricaoTarefa, "Atividades da tarefa Vazia");
    EXPECT_EQ(defaults.v_CfgFtp.v_ServidorFTP, "geral.exemplo");
    // QualConfigFtp=2 also selects the task's own connection, as the user "joana" shows.
    const auto own = same("Propria", "[Tarefa]\nDescricao=Folha\nDataCriacao=45000.5\n"
                                     "[TrataArquivosQuorvanel]\nExecutaRx=nao\nExecutaTx=sim\n"
                                     "ExecutaComandos=Sim\n[ProcessarNoMainframe]\nPropria=sim\n"
                                     "[FTPMainframe]\nQualConfigFtp=2\nExecDownloadFtp=SIM\n"
                                     "Servidor=propria.exemplo\nUsuario=joana\n");
    EXPECT_EQ(own.v_DescricaoTarefa, "Folha");
    EXPECT_TRUE(own.v_ExecUploadFtp);
    EXPECT_TRUE(own.v_ExecDownloadFtp);
    EXPECT_FALSE(own.v_ExecutarRxQuorvanel);
    EXPECT_EQ(own.v_CfgFtp.v_UserNameFtp, "joana");
    EXPECT_EQ(own.v_DataCriacao, 45000.5);
    // A selector that is not a number counts as the general connection, even though the file names
    // its own server.
    const auto unreadable =
        same("Ilegivel", "[FTPMainframe]\nQualConfigFtp=x\nServidor=propria.exemplo\n");
    EXPECT_EQ(unreadable.v_CfgFtp.v_ServidorFTP, "geral.exemplo");
}

TEST_F(TaskConfig, SslVersionList) {
    struct Case {
        const char* text;
        T_SSLVersions set;
    };
    // Names match in any case and a space after the comma is accepted. In the second list only
    // sslvSSLv3 sets a bit, and a list with no known name gives 0.
    for (const Case& c : {Case{"sslvTLSv1_2,SSLVTLSV1_1",
                               T_SSLVersions(set_bit(sslvTLSv1_2) | set_bit(sslvTLSv1_1))},
                          Case{"sslvTLSv1_3, sslvSSLv3", set_bit(sslvSSLv3)}, Case{"nada", 0}}) {
        write_task("T3", std::string("[FTPMainframe]\nQualConfigFtp=1\n[FtpSSL]\nSSLVersions=") +
                             c.text + "\n");
        AgentConfig cfg(data_);
        EXPECT_EQ(load(cfg, "T3").v_CfgFtp.v_SSLVersions, c.set) << c.text;
    }
}

TEST_F(TaskConfig, ClearedTaskIsSavedWithEmptyValues) {
    // Both keys hold text beforehand, so the test proves that clearing overwrites old values.
    write_task("T4", "[Tarefa]\nDescricao=Antiga\n[Uploads]\nDestino=FULANO\n");
    AgentConfig cfg(data_);
    ASSERT_TRUE(cfg.p_LimpaConfigEspecificaEGrava("T4"));
    const IniDocument doc = ini_snapshot(task("T4"));
    // The "?" default separates a key stored with an empty value from a key that is absent.
    EXPECT_EQ(doc.read("Tarefa", "Descricao", "?"), "");
    EXPECT_EQ(doc.read("Uploads", "Destino", "?"), "");
    EXPECT_EQ(doc.read("TrataArquivosQuorvanel", "ExecutaRx", ""), "Não");
    EXPECT_NE(doc.read("Tarefa", "DataCriacao", "0"), "0");
    // This mark makes later loads use the new layout. Without it the cleared file would be read by
    // the old keys.
    EXPECT_EQ(doc.read("Migrado", "CfgProcAdic12.2", ""), "1");
}

} // namespace
} // namespace qorvex::agent
