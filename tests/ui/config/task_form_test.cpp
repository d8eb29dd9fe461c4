// The task form against real task files: what it saves loads back equal in the agent's engine,
// whatever it does not show survives, and the rules between its controls hold.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "sample_config.h"
#include "shared/ini.h"
#include "support/file_text.h"
#include "support/find_child.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "ui/common/modal_msg.h"
#include "ui/config/after_op_box.h"
#include "ui/config/config_generico.h"
#include "ui/config/radio_group.h"
#include "ui/config/task_form.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using Rec = agent::t_CfgTarefaEspecifica;

// Builds a schedule whose start is fixed at 6 March 2025, 08:15, with an end time of 18:30. Fixed
// values let a record be compared field by field after it has been through the file.
agent::t_Periodicidade schedule(int per, double interval, int agenda) {
    agent::t_Periodicidade p;
    p.v_TipoPer = per;
    p.v_Intervalo = interval;
    p.v_TipoAgenda = agenda;
    p.v_DataAgenda = try_encode_date(2025, 3, 6).value_or(0);
    p.v_HoraAgenda = try_encode_time(8, 15, 0).value_or(0);
    p.v_HoraChecked = true;
    p.v_HoraAgendaFim = try_encode_time(18, 30, 0).value_or(0);
    // Varies the end time's box with the kind of agenda: kinds 0, 2 and 4 tick it and kind 1 does
    // not, so full_task covers both states without a further parameter.
    p.v_HoraFimChecked = agenda % 2 == 0;
    return p;
}

agent::t_CfgProcAdic proc(const char* name, bool run, int kind) {
    // The cast is needed because braces do not allow an int variable to be narrowed to
    // std::uint8_t.
    return {run, name, static_cast<std::uint8_t>(kind)};
}

// Every field the form shows away from its default, and the ones it does not show set too.
Rec full_task(const std::string& control_file) {
    Rec r;
    r.v_DescricaoTarefa = "Retorno do banco";
    r.v_QualConfigQuorvanel = 1;
    r.v_ContextoQuorvanelLogon = "CTX";
    r.v_UsuarioQuorvanelLogon = "OPERADOR";
    r.v_SenhaQuorvanelLogon = "s3nh@";
    // Must name an existing file. With a missing one the form refuses to save, as a later test
    // shows.
    r.v_NomeCfgQuorvanel = control_file;
    r.v_VisualizarStatus = true;
    r.v_VisualizarProgresso = true;
    r.v_TipoBloqueio = 3;
    r.v_LimiteTamanho = 123456789;
    r.v_LimiteQuantidade = 77;
    r.v_DiretorioDecifrados = "/srv/entrada";
    r.v_DiretorioUploads = "/srv/saida";
    r.v_RefArq = "*.rem";
    r.v_ExecutarTxQuorvanel = true;
    r.v_ExecutarRxQuorvanel = true;
    r.v_NomeControleLock = "bloqueio.lck";
    r.v_NaoMarcaComoRx = true;
    r.v_IgnoraErroArqRxJaExistente = true;
    r.v_ChecarArquivoAposReceber = true;
    r.v_UsarSubpastaTarefaUp = agent::sbtSim;
    r.v_UsarSubpastaTarefaDn = agent::sbtNao;
    r.v_EnvioProtoc = agent::epConforme;
    r.v_CodProtocoloEspecifico = 42;
    r.v_DescricaoParaUpload = "Remessa diária";
    r.v_DestinoParaUpload = "BANCO01";
    // The parts are the action, its text, the target folder and the days to keep files. Here the
    // files move to a folder and the text stays empty; the next box inserts the prefix "ERR_" and
    // has no folder.
    r.v_CfgMovAposOpUploadQrv = {agent::auMove, "", "/srv/enviados", 30};
    r.v_TratParciais = true;
    r.v_RefParciais = "/srv/parciais/*.tmp";
    // The days are 0 because the form's box for validation errors does not keep them; another
    // number here would be lost on saving and break the comparison.
    r.v_CfgMovAposOpErroValidacaoAntesUpQrv = {agent::auInserePrefixo, "ERR_", "", 0};
    r.v_ExecutarArqComandos = true;
    r.v_RefComandos = "/srv/ordens/*.cmd";
    r.v_CfgMovAposOpComando = {agent::auExclui, "", "", 5};
    // The names a1 to a8 and f1 to f8 are distinct, and the run flag and the kind vary, so two
    // lists or two entries swapped by the form show up as a difference.
    r.v_ProcAdicTxRxQuorvanel.v_Tx.v_Antes = {proc("/opt/a1 [NomeArquivo]", true, 0),
                                              proc("Valida.A2", true, 1)};
    r.v_ProcAdicTxRxQuorvanel.v_Tx.v_Depois = {proc("/opt/a3", false, 0), proc("a4", true, 0)};
    r.v_ProcAdicTxRxQuorvanel.v_Rx.v_Antes = {proc("a5", true, 1), proc("a6", false, 1)};
    r.v_ProcAdicTxRxQuorvanel.v_Rx.v_Depois = {proc("a7", true, 0), proc("a8", true, 1)};
    r.v_ProcAdicTxRxFtp.v_Tx.v_Antes = {proc("f1", true, 0), proc("f2", false, 0)};
    r.v_ProcAdicTxRxFtp.v_Tx.v_Depois = {proc("f3", true, 1), proc("f4", true, 0)};
    r.v_ProcAdicTxRxFtp.v_Rx.v_Antes = {proc("f5", false, 1), proc("f6", true, 1)};
    r.v_ProcAdicTxRxFtp.v_Rx.v_Depois = {proc("f7", true, 0), proc("f8", true, 1)};
    r.v_NaoEnviarSe = true;
    r.v_EnviarSe = true;
    // The eight extensions differ from one another, so edits wired to the wrong one of the four
    // rules would be noticed.
    r.v_Ext1EnvSe = "rem";
    r.v_Ext2EnvSe = "ok";
    r.v_Ext1NaoEnvSe = "tmp";
    r.v_Ext2NaoEnvSe = "lck";
    r.v_NaoReceberSe = true;
    r.v_ReceberSe = true;
    r.v_Ext1RecSe = "ret";
    r.v_Ext2RecSe = "fim";
    r.v_Ext1NaoRecSe = "a";
    r.v_Ext2NaoRecSe = "b";
    // The receive filter belongs to its own dialog; the form must carry it through.
    r.v_FiltroIsn = 11;
    r.v_FiltroRefArq = "RET*";
    r.v_FiltroOrigem = "BANCO";
    r.v_FiltroDataHoje = true;
    r.v_FiltroDiasDifData = 3;
    r.v_FiltroOrdenar = 2;
    r.v_QualConfigFtp = 1;
    r.v_ExecDownloadFtp = true;
    r.v_ExecUploadFtp = true;
    // The two links are set opposite to each other here, and the other way round in other_task, so
    // a mix-up of sending and receiving cannot cancel out.
    r.v_VincTxQuorvanel = false;
    r.v_DirOrigemFtpNaoVinc = "/srv/ftp/origem";
    r.v_VincRxQuorvanel = true;
    r.v_DirDestinoFtpNaoVinc = "/srv/ftp/destino";
    r.v_GerarJcl = true;
    r.v_ModeloJcl = "modelo.jcl";
    // Copies the whole FTP block, so it has to come before the lines that set single fields of it;
    // placed after them it would overwrite their values.
    r.v_CfgFtp = sample_general_config(control_file).v_CfgFtp;
    r.v_CfgFtp.v_RefArqUpFtp = "*.txt";
    r.v_CfgFtp.v_DiretorioInicialUploadFtp = "/entrada";
    r.v_CfgFtp.v_DiretorioInicialDownloadFtp = "/saida";
    r.v_CfgFtp.v_RefConsultaFtp = "RET*";
    r.v_CfgFtp.v_TrataArqRxExistenteFtp = 2;
    r.v_CfgFtp.v_CfgMovAposOpDownloadFtp = {agent::auAltExtensao, "OK", "", 0};
    r.v_CfgFtp.v_CfgMovAposOpUploadFtp = {agent::auSequenciar, "9", "", 60};
    // The five schedules are given different types, intervals or agendas, so that one stored under
    // another's keys does not compare equal.
    r.v_PerEnvQrv = schedule(1, 2.5, 0);
    r.v_PerRecQrv = schedule(2, 1, 2);
    r.v_PerCmd = schedule(2, 1, 1);
    r.v_PerUpFtp = schedule(2, 1, 4);
    r.v_PerDnFtp = schedule(0, 1, 2);
    r.v_TiposDeComandos = 1;
    // A text of two lines, which checks that the line break survives a file format that holds one
    // value on a line.
    r.v_LinhasDeComandos = "echo um\necho dois";
    return r;
}

// The other side of every switch and choice.
Rec other_task() {
    // Starts from the defaults and flips the choices that full_task sets, so running both through
    // the same test exercises either side of them. Its delete action also makes the form open with
    // the download part disabled.
    Rec r;
    r.v_DescricaoTarefa = "Só comandos";
    r.v_AcaoSobreListaArqDisp = agent::alExcluir;
    r.v_TipoBloqueio = 4;
    r.v_VincTxQuorvanel = true;
    r.v_VincRxQuorvanel = false;
    r.v_UsarSubpastaTarefaUp = agent::sbtNao;
    r.v_TiposDeComandos = 0;
    r.v_RefComandos = "/srv/ordens";
    r.v_CfgMovAposOpComando = {agent::auAltCaractere, "_", "", 0};
    r.v_CfgFtp.v_Protocolo = agent::pSFTP;
    r.v_CfgFtp.v_FtpPort = 22;
    // The modes are a set of bits, so a single mode has to be turned into its bit before it is
    // assigned.
    r.v_CfgFtp.v_AuthModes = agent::set_bit(agent::amSenha);
    return r;
}

class TaskFormTest : public ::testing::Test {
protected:
    // config_ is built from data(), which reads dir_. That is sound because dir_ is declared first
    // and members are initialised in the order of declaration, whatever the initialiser list says.
    // The folder and the control file are then made before the general configuration is loaded.
    TaskFormTest() : config_(data()) {
        fs::create_directories(data());
        write_text(control_file(), "[Servidor]\n");
        config_.p_CarregaConfiguracaoGenerica();
    }

    std::string data() const { return dir_.file("data") + "/"; }
    std::string control_file() const { return dir_.file("quorvanel.ini"); }
    // Asks the engine for the path, so the tests hold no assumption about how task files are named
    // or where they lie.
    std::string file(const char* task) const { return config_.task_file(task); }

    // Reads into a new record, so no field is carried over from the record a test saved or from an
    // open form.
    Rec load(const char* task) const {
        Rec r;
        config_.p_CarregaConfiguracaoEspecifica(task, r);
        return r;
    }

    // The keys in which two records differ, as the engine writes them: what a failed comparison
    // shows.
    std::string differences(const Rec& a, const Rec& b) {
        // Saves the record under a throwaway task, takes the file's lines and removes the file
        // again. The set drops order and repeats, which suits a listing of differences.
        // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and would not compile in
        // a lambda that returns one.
        const auto lines = [this](const char* task, const Rec& r) {
            EXPECT_TRUE(config_.p_RegravaConfiguracaoEspecifica(task, r));
            std::set<std::string> out;
            std::istringstream in(read_text(file(task)));
            for (std::string line; std::getline(in, line);) {
                out.insert(line);
            }
            fs::remove(file(task));
            return out;
        };
        const std::set<std::string> la = lines("DIFF_A", a);
        const std::set<std::string> lb = lines("DIFF_B", b);
        std::string out;
        // Lines found in the first record alone are listed as "was", those in the second alone as
        // "now", so a changed value appears once under each. The tests stream this text into an
        // assertion, and googletest evaluates it just when the assertion fails.
        for (const std::string& line : la) {
            if (lb.count(line) == 0) {
                out += "\n  was " + line;
            }
        }
        for (const std::string& line : lb) {
            if (la.count(line) == 0) {
                out += "\n  now " + line;
            }
        }
        return out;
    }

    std::unique_ptr<ui::TfrConfigEspec> open(const char* task) {
        auto form = std::make_unique<ui::TfrConfigEspec>(config_, QString::fromLatin1(task));
        // show() returns at once, unlike exec(), so the test can go on driving the form. The
        // unique_ptr closes and destroys it when the test lets go of it.
        form->show();
        return form;
    }

    static void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->clear();
        // Typed as one piece: the test keyboard knows no accented letters.
        edit->insert(text);
        // Emitted by hand because the focus does not leave the edit. Rules tied to the end of
        // editing depend on it, such as cutting the folder from a lock name or turning empty days
        // into 0.
        emit edit->editingFinished();
    }

    static void press(const QWidget& form, const char* button) {
        // click() does nothing on a disabled button, so a wrongly disabled one shows up as a
        // missing effect.
        child<QPushButton>(form, button)->click();
    }

    static void choose(const QWidget& form, const char* group, int index) {
        // A real click, not a change of the checked state: the question about deleting, for one,
        // is asked on a click and must stay silent while the form loads.
        child<ui::RadioGroup>(form, group)->button(index)->click();
    }

    // Has to stay above config_, whose construction already needs the folder's path.
    TempDir dir_;
    agent::AgentConfig config_;
};

TEST_F(TaskFormTest, SavedTaskLoadsBackEqualWithUnshownKeysKept) {
    const struct {
        const char* name;
        Rec rec;
    } cases[] = {{"COMPLETA", full_task(control_file())}, {"OUTRA", other_task()}};
    for (const auto& c : cases) {
        ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica(c.name, c.rec));
        // A section the engine does not know. The form's save must leave it in place, which it
        // could not do by writing the file anew from the record.
        f_GravaIni(file(c.name), "Futuro", "Chave", "valor");
        // The reference is the record as loaded, not the one in the table, because a field without
        // a key in the file, such as the FTP validation box, does not survive the first save.
        const Rec before = load(c.name);
        {
            // An empty script means that no modal window is expected, neither a question nor a
            // warning, between opening and "OK".
            ModalScript none({});
            auto form = open(c.name);
            press(*form, "btOk");
            EXPECT_EQ(form->result(), ui::mrOk) << c.name;
        }
        Rec after = load(c.name);
        EXPECT_NE(after.v_DataAlteracao, before.v_DataAlteracao) << c.name;
        // The save must change this stamp, which has just been checked. Copying the old one back
        // lets the rest be compared with a single operator==.
        after.v_DataAlteracao = before.v_DataAlteracao;
        EXPECT_TRUE(after == before) << c.name << differences(before, after);
        EXPECT_EQ(f_LerIni(file(c.name), "Futuro", "Chave", ""), "valor");
    }
}

TEST_F(TaskFormTest, NewTaskIsWrittenWithTheDefaultsAndTheCaptionNamesIt) {
    auto form = open("NOVA");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Configurações específicas para a tarefa NOVA"));
    EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(),
              QStringLiteral("tsEnvioQuorvanel"));
    // Opening a form on a new task creates no file; the file appears with the first save.
    EXPECT_FALSE(fs::exists(file("NOVA")));
    // Copied before the save, so the file is compared with what the form held on opening. The two
    // dates are taken from the file afterwards because the save sets them.
    Rec expected = form->v_CfgTarefaEspecifica;
    press(*form, "btAplicar");
    EXPECT_TRUE(form->isVisible());
    Rec saved = load("NOVA");
    expected.v_DataCriacao = saved.v_DataCriacao;
    expected.v_DataAlteracao = saved.v_DataAlteracao;
    // The validation-error box keeps no days, whatever the file's default says.
    expected.v_CfgMovAposOpErroValidacaoAntesUpQrv.v_DiasManterArquivos = 0;
    EXPECT_TRUE(saved == expected) << differences(expected, saved);
}

TEST_F(TaskFormTest, EditsReachTheirFields) {
    // Starts from the full record so that the edits below are real changes: the blocking type goes
    // from 3 to 1, the treatment of existing files from 2 to 0, and the days after an FTP upload
    // from 60 to 15.
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", full_task(control_file())));
    auto form = open("T");
    type(child<QLineEdit>(*form, "edDescricaoTarefa"), QStringLiteral("Nova descrição"));
    type(child<QLineEdit>(*form, "edUsuarioQuorvanelLogon"), QStringLiteral("outro"));
    type(child<QLineEdit>(*form, "edNomeControleLock"), QStringLiteral("/var/lock/mf.lck"));
    // Just the file name is kept from a typed path, and it is already visible in the edit before
    // saving.
    EXPECT_EQ(child<QLineEdit>(*form, "edNomeControleLock")->text(), QStringLiteral("mf.lck"));
    type(child<QLineEdit>(*form, "edModeloJcl"), QStringLiteral("/opt/jcl/job.jcl"));
    EXPECT_EQ(child<QLineEdit>(*form, "edModeloJcl")->text(), QStringLiteral("job.jcl"));
    // Index 1 is the "no" side of these switches, as the two fields expected to be false after the
    // save confirm.
    choose(*form, "rgExecutarRxQuorvanel", 1);
    choose(*form, "rgExecDownloadFtp", 1);
    child<QComboBox>(*form, "cbTipoBloqueio")->setCurrentIndex(1);
    child<QComboBox>(*form, "cbUsarSubpastaTarefaDn")->setCurrentIndex(0);
    child<QComboBox>(*form, "rgTrataArqRxExistenteFtp")->setCurrentIndex(0);
    auto* validation = child<ui::TCfgMovAposOp>(*form, "CfgMovAposErroValidacaoAntesFTP");
    validation->cbAposOp()->setCurrentIndex(agent::auMove);
    // Searched inside its own box, so the edit found belongs to this action and not to another box
    // of the same class.
    type(validation->findChild<QLineEdit*>(QStringLiteral("edPastaDestAposOp")),
         QStringLiteral("/srv/rejeitados"));
    type(child<QLineEdit>(*form, "edDiasManterAposUploadFtp"), QStringLiteral("15"));
    // Clears the 5 days set in the full record. An empty edit must turn into 0 on the screen and
    // be stored as 0.
    type(child<QLineEdit>(*form, "edDiasManterAposComando"), QString());
    EXPECT_EQ(child<QLineEdit>(*form, "edDiasManterAposComando")->text(), QStringLiteral("0"));
    child<QComboBox>(*child<QWidget>(*form, "frPerExecFtpRx"), "cbPerExec")->setCurrentIndex(1);
    type(child<QLineEdit>(*child<QWidget>(*form, "frPerExecFtpRx"), "edPerIntervalo"),
         QStringLiteral("3"));
    child<QPlainTextEdit>(*form, "meLinhasDeComandos")->setPlainText(QStringLiteral("a\nb\nc"));
    // "btAplicar" saves and leaves the form open, so its working record can still be read at the
    // end of the test.
    press(*form, "btAplicar");

    const Rec r = load("T");
    EXPECT_EQ(r.v_DescricaoTarefa, "Nova descrição");
    // Typed in lower case and stored in upper case.
    EXPECT_EQ(r.v_UsuarioQuorvanelLogon, "OUTRO");
    EXPECT_EQ(r.v_NomeControleLock, "mf.lck");
    EXPECT_EQ(r.v_ModeloJcl, "job.jcl");
    EXPECT_FALSE(r.v_ExecutarRxQuorvanel);
    EXPECT_FALSE(r.v_ExecDownloadFtp);
    EXPECT_EQ(r.v_TipoBloqueio, 1);
    EXPECT_EQ(r.v_UsarSubpastaTarefaDn, agent::sbtDefault);
    EXPECT_EQ(r.v_CfgFtp.v_TrataArqRxExistenteFtp, 0);
    EXPECT_EQ(r.v_CfgFtp.v_CfgMovAposOpUploadFtp.v_DiasManterArquivos, 15);
    EXPECT_EQ(r.v_CfgMovAposOpComando.v_DiasManterArquivos, 0);
    EXPECT_EQ(r.v_PerDnFtp.v_TipoPer, 1);
    EXPECT_EQ(r.v_PerDnFtp.v_Intervalo, 3);
    EXPECT_EQ(r.v_LinhasDeComandos, "a\nb\nc");
    // The validation box has no key of its own in the file: the working record holds it.
    EXPECT_EQ(form->v_CfgTarefaEspecifica.v_CfgFtp.v_CfgMovAposOpErroValidacaoAntesUpFtp,
              (agent::t_CfgMovAposOp{agent::auMove, "", "/srv/rejeitados", 0}));
}

// Each link is shown twice, as a check box on a network page and as a radio group on an FTP page.
// Index 0 of the group goes with a ticked box and 1 with an empty one. While a link is on, the
// folder edit for the unlinked case is disabled together with its label.
TEST_F(TaskFormTest, MirrorsBetweenNetworkAndFtpPagesGoBothWays) {
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", other_task()));
    auto form = open("T");
    auto* fetch = child<QCheckBox>(*form, "ckProcurarArquivosFTP");
    auto* pass_on = child<QCheckBox>(*form, "ckTransmitirRecebidosParaFTP");
    auto* dest = child<QLineEdit>(*form, "edDirDestinoFtpNaoVinc");
    auto* origin = child<QLineEdit>(*form, "edDirOrigemFtpNaoVinc");
    auto* tx_link = child<ui::RadioGroup>(*form, "rgVincTxQuorvanel");
    choose(*form, "rgAcaoSobreListaArqDisp", 0); // the download part is disabled while deleting
    auto* rx_link = child<ui::RadioGroup>(*form, "rgVincRxQuorvanel");
    // As loaded: linked before sending, not after receiving.
    EXPECT_TRUE(fetch->isChecked());
    EXPECT_FALSE(dest->isEnabled());
    EXPECT_FALSE(child<QLabel>(*form, "lbDirDestinoFtpNaoVinc")->isEnabled());
    EXPECT_FALSE(pass_on->isChecked());
    EXPECT_TRUE(origin->isEnabled());

    // The box was ticked by loading, so this click clears it; the group has to follow to 1 and the
    // destination folder opens for editing. The next lines go the other way, from the group to the
    // box.
    fetch->click();
    EXPECT_EQ(tx_link->index(), 1);
    EXPECT_TRUE(dest->isEnabled());
    choose(*form, "rgVincTxQuorvanel", 0);
    EXPECT_TRUE(fetch->isChecked());
    EXPECT_FALSE(dest->isEnabled());

    pass_on->click();
    EXPECT_EQ(rx_link->index(), 0);
    EXPECT_FALSE(origin->isEnabled());
    EXPECT_FALSE(child<QLabel>(*form, "lbDirOrigemFtpNaoVinc")->isEnabled());
    choose(*form, "rgVincRxQuorvanel", 1);
    EXPECT_FALSE(pass_on->isChecked());
    EXPECT_TRUE(origin->isEnabled());

    // Both links are left opposite to what other_task stored, so the two values read after the
    // save can only come from these clicks.
    choose(*form, "rgVincRxQuorvanel", 0);
    choose(*form, "rgVincTxQuorvanel", 1);
    ModalScript none({});
    press(*form, "btAplicar");
    EXPECT_TRUE(load("T").v_VincRxQuorvanel);
    EXPECT_FALSE(load("T").v_VincTxQuorvanel);
}

TEST_F(TaskFormTest, EnablingRulesFollowTheirSwitches) {
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", other_task()));
    auto form = open("T");
    choose(*form, "rgAcaoSobreListaArqDisp", 0); // the download part is disabled while deleting
    // Check box -> the edits it steers.
    const struct {
        const char* box;
        std::vector<const char*> edits;
    } boxes[] = {
        {"ckTratParciais", {"edRefParciais"}},
        {"CkEnviarSe", {"edExt1EnvSe", "edExt2EnvSe"}},
        {"ckNaoEnviarSe", {"edExt1NaoEnvSe", "edExt2NaoEnvSe"}},
        {"ckNaoReceberSe", {"edExt1NaoRecSe", "edExt2NaoRecSe"}},
        {"ckReceberSe", {"edExt1RecSe", "edExt2RecSe"}},
    };
    for (const auto& b : boxes) {
        // Off, on and off again covers both changes, whatever state the box had on opening, and
        // leaves the box off.
        for (const bool on : {false, true, false}) {
            auto* box = child<QCheckBox>(*form, b.box);
            // A click toggles, so it is sent just when the box is not yet in the wanted state.
            if (box->isChecked() != on) {
                box->click();
            }
            for (const char* edit : b.edits) {
                EXPECT_EQ(child<QWidget>(*form, edit)->isEnabled(), on) << b.box << " " << edit;
            }
        }
    }
    // Radio group index -> groups enabled.
    const struct {
        const char* group;
        int index;
        const char* on;
        // Null where the group steers a single box; the check for a disabled partner is then
        // skipped and the off state is tested after the loop.
        const char* off;
    } groups[] = {
        {"rgTiposDeComandos", 0, "gbArqsComando", "gbLinhasDeComando"},
        {"rgTiposDeComandos", 1, "gbLinhasDeComando", "gbArqsComando"},
        {"rgQualConfigQuorvanel", 1, "gbSessaoQuorvanel", nullptr},
        {"rgQualConfigFtp", 1, "gbParamFtpEspecificos", nullptr},
    };
    for (const auto& g : groups) {
        choose(*form, g.group, g.index);
        EXPECT_TRUE(child<QWidget>(*form, g.on)->isEnabled()) << g.group << g.index;
        if (g.off != nullptr) {
            EXPECT_FALSE(child<QWidget>(*form, g.off)->isEnabled()) << g.group << g.index;
        }
    }
    choose(*form, "rgQualConfigQuorvanel", 0);
    EXPECT_FALSE(child<QWidget>(*form, "gbSessaoQuorvanel")->isEnabled());
    choose(*form, "rgQualConfigFtp", 0);
    EXPECT_FALSE(child<QWidget>(*form, "gbParamFtpEspecificos")->isEnabled());
}

TEST_F(TaskFormTest, ExtensionEditsTakeThreeCharactersWithoutBlanksOrDots) {
    auto form = open("T");
    auto* box = child<QCheckBox>(*form, "ckReceberSe");
    // The extension edit is enabled by its box, and a disabled edit would drop the keys typed
    // below.
    box->click();
    auto* edit = child<QLineEdit>(*form, "edExt1RecSe");
    edit->clear();
    // The dots and the blank are refused one by one, which leaves t, x, t and z; the limit of
    // three then keeps "txt".
    QTest::keyClicks(edit, QStringLiteral(".t x.tz"));
    EXPECT_EQ(edit->text(), QStringLiteral("txt"));
}

TEST_F(TaskFormTest, DeleteChoiceAsksOnlyWhenClicked) {
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", other_task()));
    std::unique_ptr<ui::TfrConfigEspec> form;
    {
        ModalScript none({}); // a question on loading would fail here
        // The stored action is the delete choice, so loading selects it without a click. The form
        // is declared outside the block because it is used after the script has ended.
        form = open("T");
    }
    auto* action = child<ui::RadioGroup>(*form, "rgAcaoSobreListaArqDisp");
    auto* download = child<QGroupBox>(*form, "gbDownload");
    EXPECT_EQ(action->index(), 1);
    EXPECT_FALSE(download->isEnabled());

    choose(*form, "rgAcaoSobreListaArqDisp", 0);
    EXPECT_TRUE(download->isEnabled());
    {
        ModalScript script({click("btNao")});
        // Answering no puts the choice back to 0 and leaves the download part enabled. The message
        // and the title are looked at inside the block, while the script still exists.
        choose(*form, "rgAcaoSobreListaArqDisp", 1);
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_TRUE(script.messages()[0].startsWith(
            QStringLiteral("Esta opção não receberá nenhum arquivo, mas EXCLUIRÁ")));
        EXPECT_EQ(script.titles(), QStringList{QStringLiteral("Atenção!")});
    }
    EXPECT_EQ(action->index(), 0);
    EXPECT_TRUE(download->isEnabled());
    {
        ModalScript script({click("btSim")});
        // Answering yes lets the choice stand and disables the download part.
        choose(*form, "rgAcaoSobreListaArqDisp", 1);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(action->index(), 1);
    EXPECT_FALSE(download->isEnabled());
}

// The templates the service listed for a task the last time, as the form's cache keeps them: the
// list fills from here without asking the service.
void write_template_cache(const agent::AgentConfig& config, const std::string& task) {
    // The cache lies in a subfolder of the engine's task folder, with one file named after the
    // task, so the task name passed here must be the one the form is opened with.
    const std::filesystem::path folder =
        std::filesystem::path(config.PastaCfgTarefas()) / "ListasGabaritos";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a form can read it. The codes 50000, 31 and 7 are deliberately out of order, as the
    // form is expected to sort them.
    std::ofstream(folder / (task + ".LGP"))
        << "<?xml version=\"1.0\"?>\r\n<Gabaritos>\r\n"
           " <Gabarito CodProtocolo=\"50000\" Descricao=\"Meio\"/>\r\n"
           " <Gabarito CodProtocolo=\"31\" Descricao=\"Outro\"/>\r\n"
           " <Gabarito CodProtocolo=\"7\" Descricao=\"Remessa\"/>\r\n"
           "</Gabaritos>\r\n";
}

TEST_F(TaskFormTest, ProtocolChoiceAndTemplateCode) {
    write_template_cache(config_, "P");
    const struct {
        const char* radio;
        const char* item; // the template chosen after "Específico" filled the list; none when null
        const char* last; // the button clicked last, when another
        bool empty;       // the list emptied before saving
        agent::t_EnvioProtoc stored;
        // The code expected in the file, even where the protocol choice does not use it: 42 is the
        // value stored before the case, 31 or 7 the code of a template.
        int code;
    } cases[] = {
        {"rgProtNao", nullptr, nullptr, false, agent::epNao, 42},
        {"rgProtConforme", nullptr, nullptr, false, agent::epConforme, 42},
        // The stored 42 is not listed: the first item stands.
        {"rgProtEspecifico", nullptr, nullptr, false, agent::epEspecifico, 7},
        {"rgProtEspecifico", "00031:Outro", nullptr, false, agent::epEspecifico, 31},
        {"rgProtEspecifico", nullptr, nullptr, true, agent::epNao, 42},
        {"rgProtEspecifico", "00031:Outro", "rgProtConforme", false, agent::epConforme, 31},
    };
    for (const auto& c : cases) {
        // The task is written anew for each case, so the result of the case before cannot show
        // through in the stored choice or code.
        Rec task = other_task();
        task.v_CodProtocoloEspecifico = 42;
        ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("P", task));
        auto form = open("P");
        auto* list = child<QComboBox>(*form, "cbListaGabaritos");
        EXPECT_FALSE(list->isEnabled());
        QTest::mouseClick(child<QRadioButton>(*form, c.radio), Qt::LeftButton);
        const bool specific = std::string(c.radio) == "rgProtEspecifico";
        EXPECT_EQ(list->isEnabled(), specific) << c.radio;
        EXPECT_EQ(child<QWidget>(*form, "btVerGabaritoSelecionado")->isEnabled(), specific);
        EXPECT_EQ(child<QWidget>(*form, "btAtualizaListaGabaritos")->isEnabled(), specific);
        if (specific) {
            ASSERT_EQ(list->count(), 3);
            // Codes are padded to five digits, which makes the text order the same as the numeric
            // order: 00007, 00031, 50000.
            EXPECT_EQ(list->itemText(0), QStringLiteral("00007:Remessa")); // sorted
            EXPECT_EQ(list->itemText(2), QStringLiteral("50000:Meio"));
        }
        if (c.item != nullptr) {
            list->setCurrentIndex(list->findText(QString::fromUtf8(c.item)));
        }
        if (c.empty) {
            // With no template to choose, "Específico" cannot be stored: the case expects the
            // protocol to fall back to none and the old code 42 to be left alone.
            list->clear();
        }
        if (c.last != nullptr) {
            // Going from a chosen template to another button keeps the template's code: the file
            // gets the choice epConforme together with 31.
            QTest::mouseClick(child<QRadioButton>(*form, c.last), Qt::LeftButton);
        }
        press(*form, "btAplicar");
        const Rec saved = load("P");
        EXPECT_EQ(saved.v_EnvioProtoc, c.stored) << c.radio << " " << (c.item ? c.item : "-");
        EXPECT_EQ(saved.v_CodProtocoloEspecifico, c.code) << c.radio;
    }
}

// The list must be filled and the item for code 31 selected while the form loads, without a click
// on the radio button. The cache is therefore written before the form opens.
TEST_F(TaskFormTest, LoadedSpecificProtocolShowsItsTemplate) {
    write_template_cache(config_, "P");
    Rec task = other_task();
    task.v_EnvioProtoc = agent::epEspecifico;
    task.v_CodProtocoloEspecifico = 31;
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("P", task));
    auto form = open("P");
    EXPECT_TRUE(child<QRadioButton>(*form, "rgProtEspecifico")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(*form, "rgProtNao")->isChecked());
    for (const char* name :
         {"cbListaGabaritos", "btVerGabaritoSelecionado", "btAtualizaListaGabaritos"}) {
        EXPECT_TRUE(child<QWidget>(*form, name)->isEnabled()) << name;
    }
    EXPECT_EQ(child<QComboBox>(*form, "cbListaGabaritos")->currentText(),
              QStringLiteral("00031:Outro"));
    // Leaving the specific choice disables the list again, so the rule holds for a loaded choice
    // as it does for a clicked one.
    child<QRadioButton>(*form, "rgProtConforme")->click();
    EXPECT_FALSE(child<QWidget>(*form, "cbListaGabaritos")->isEnabled());
}

TEST_F(TaskFormTest, FilterButtonEditsTheTasksQuery) {
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("P", other_task()));
    auto form = open("P");
    {
        // The filter dialog runs inside the click on its button, so the script is set up first.
        // Its "OK" hands the query to the form, and "btAplicar" then puts it in the file.
        ModalScript script({type_and_click("edRefArquivo", QStringLiteral("RET*.TXT"), "btOk")});
        press(*form, "btEditarFiltro");
        EXPECT_TRUE(script.finished());
    }
    press(*form, "btAplicar");
    EXPECT_EQ(load("P").v_FiltroRefArq, "RET*.TXT");
}

TEST_F(TaskFormTest, ServerButtonsShowTheirConnectionPage) {
    auto form = open("T");
    const struct {
        const char* button;
        const char* page;
        const char* sub;
    } cases[] = {{"Button2", "tsEnvioQuorvanel", "tsConexaoQuorvanel"},
                 {"btAbreCfgServFtp", "tsEnvioFTP", "tsConexaoFtp"},
                 {"btAbreCfgServQuorvanel", "tsRecepcaoQuorvanel", "tsConexaoQuorvanel"},
                 {"Button1", "tsRecebeFTP", "tsConexaoFtp"}};
    auto* pages = child<QTabWidget>(*form, "PageControl1");
    for (const auto& c : cases) {
        // Goes to the button's own page before each press, so the connections page seen afterwards
        // is the work of that button and not left from the case before.
        pages->setCurrentWidget(child<QWidget>(*form, c.page));
        press(*form, c.button);
        EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsConexoesSessoes"))
            << c.button;
        EXPECT_EQ(child<QTabWidget>(*form, "pcConexoes")->currentWidget()->objectName(),
                  QString::fromLatin1(c.sub))
            << c.button;
    }
}

TEST_F(TaskFormTest, MissingControlFileStopsTheSaveOnItsPage) {
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", full_task(control_file())));
    // The file's full text, so the comparison at the end shows that nothing was written, the
    // changed description included.
    const std::string before = read_text(file("T"));
    auto form = open("T");
    const std::string missing = dir_.file("nao-existe.ini");
    type(child<QLineEdit>(*form, "edNomeCfgQuorvanelEsp"), QString::fromStdString(missing));
    type(child<QLineEdit>(*form, "edDescricaoTarefa"), QStringLiteral("não gravada"));
    // Moves away from the connections page first; otherwise the form would already be where the
    // refused save has to lead.
    child<QTabWidget>(*form, "PageControl1")->setCurrentIndex(0);
    ModalScript script({click("btFechar")});
    // The missing file is reported before anything is written. The form then stays open on the
    // page and the inner tab that hold the faulty path.
    press(*form, "btOk");
    EXPECT_EQ(script.messages(),
              QStringList{QStringLiteral("Arquivo de configuração Quorvanel não existe: \"") +
                          QString::fromStdString(missing) + "\""});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(),
              QStringLiteral("tsConexoesSessoes"));
    EXPECT_EQ(child<QTabWidget>(*form, "pcConexoes")->currentWidget()->objectName(),
              QStringLiteral("tsConexaoQuorvanel"));
    EXPECT_EQ(read_text(file("T")), before);
}

// A folder stands where the task file's lock file must be made, which stops every write, even
// root's.
TEST_F(TaskFormTest, WriteFailureGivesTheSystemTextAndKeepsTheFormOpen) {
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", other_task()));
    const std::string before = read_text(file("T"));
    // The save above may have left a lock file under this name, and a folder cannot be created
    // over it. std::filesystem::remove just returns false when there is none.
    fs::remove(file("T") + ".lock");
    fs::create_directory(file("T") + ".lock");
    auto form = open("T");
    type(child<QLineEdit>(*form, "edDescricaoTarefa"), QStringLiteral("nova"));
    ModalScript script({click("btFechar")});
    press(*form, "btOk");
    ASSERT_EQ(script.messages().size(), 1);
    const QString prefix = QStringLiteral("Erro ao gravar configuração. Por favor, verifique "
                                          "permissões do usuário nas pastas de configuração: ");
    EXPECT_TRUE(script.messages()[0].startsWith(prefix)) << script.messages()[0].toStdString();
    // The message must be longer than its fixed beginning, which shows that a reason follows it
    // without tying the test to the system's wording.
    EXPECT_GT(script.messages()[0].size(), prefix.size());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(read_text(file("T")), before);
}

// A second window saves the task while it is open here; this window's save of an unrelated field
// is not written over it unasked. The agent's own stamp of a run is no such save.
TEST_F(TaskFormTest, SaveAfterAnotherWindowsSaveAsksToOverwriteOrReload) {
    const QString theirs = QStringLiteral("da outra janela");
    const QString ours = QStringLiteral("desta janela");
    struct Case {
        const char* name;
        // Answers in the order the questions appear. Yes to the first overwrites. No leads to a
        // second question, where yes reloads the file and no goes on editing.
        std::vector<ModalStep> answers;
        QString description_on_file;
        QString description_shown;
    };
    const std::vector<Case> cases = {
        {"keep editing", {click("btNao"), click("btNao")}, theirs, ours},
        {"reload", {click("btNao"), click("btSim")}, theirs, theirs},
        {"overwrite", {click("btSim")}, ours, ours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with a fresh file, and the first form loads it before the second window
        // changes it.
        ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", other_task()));
        auto form = open("T");
        f_GravaIni(file("T"), "OperacoesFtp", "UltimaAtivacaoSessaoUpFtp", "46000.5");
        {
            // The second window opens after the first but saves earlier, so the file changes
            // behind the first form's back. The block destroys it before the first form tries to
            // save.
            auto other = open("T");
            type(child<QLineEdit>(*other, "edDescricaoTarefa"), theirs);
            press(*other, "btOk");
        }
        type(child<QLineEdit>(*form, "edDescricaoTarefa"), ours);
        ModalScript script(c.answers);
        press(*form, "btAplicar");
        EXPECT_TRUE(script.finished());
        ASSERT_FALSE(script.messages().isEmpty());
        EXPECT_TRUE(script.messages()[0].contains(QStringLiteral("outra janela")));
        // File and screen are checked apart because they can differ: after two refusals the file
        // has the other window's text while this form still shows its own.
        EXPECT_EQ(load("T").v_DescricaoTarefa, c.description_on_file.toStdString());
        EXPECT_EQ(child<QLineEdit>(*form, "edDescricaoTarefa")->text(), c.description_shown);
        if (c.description_on_file == ours) {
            // Its own save is what it loaded now: the next one asks nothing.
            ModalScript none({});
            press(*form, "btOk");
            EXPECT_EQ(form->result(), ui::mrOk);
        }
    }
}

// The screen here is smaller than the forms' pages: each form opens inside it, its buttons in
// view, and the pages scroll.
TEST_F(TaskFormTest, FormsFitAScreenSmallerThanTheirPages) {
    auto task_form = open("T");
    ui::TfrConfigGenerico general(config_);
    general.show();
    // The casts give the list one element type; without them the two different form classes could
    // not stand in one braced list.
    for (QDialog* form :
         {static_cast<QDialog*>(task_form.get()), static_cast<QDialog*>(&general)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        // Lets pending layout and resize events run, so the sizes measured below are the final
        // ones.
        QApplication::processEvents();
        const QSize screen = form->screen()->availableGeometry().size();
        EXPECT_LE(form->width(), screen.width()) << form->minimumSizeHint().width();
        EXPECT_LE(form->height(), screen.height()) << form->minimumSizeHint().height();
        auto* ok = child<QPushButton>(*form, "btOk");
        // The button may sit inside nested widgets, so its corner is mapped to the form's
        // coordinates before the whole rectangle is tested.
        EXPECT_TRUE(form->rect().contains(QRect(ok->mapTo(form, QPoint(0, 0)), ok->size())));
        EXPECT_FALSE(form->findChildren<QScrollArea*>().isEmpty());
    }
}

TEST_F(TaskFormTest, CancelWritesNothing) {
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("T", other_task()));
    const std::string before = read_text(file("T"));
    auto form = open("T");
    // An edit that would change the file if it were saved; without it the comparison below would
    // prove nothing.
    type(child<QLineEdit>(*form, "edDescricaoTarefa"), QStringLiteral("nova"));
    press(*form, "btCancelar");
    EXPECT_EQ(form->result(), ui::mrCancel);
    EXPECT_EQ(read_text(file("T")), before);
}

} // namespace
} // namespace qorvex::test
