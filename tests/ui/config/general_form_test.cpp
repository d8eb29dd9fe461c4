// The general form against a real configuration file: what it saves loads back equal in the
// agent, what it does not show survives, "Cancelar" and a stopped save write nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "sample_config.h"
#include "shared/ini.h"
#include "support/file_text.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "ui/config/config_generico.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own data folder with a saved sample configuration. Tests drive a form
// through its widgets by object name, then judge the result by reload() or by the raw text of the
// file, never by what the form holds in memory.
class GeneralFormTest : public ::testing::Test {
protected:
    GeneralFormTest() {
        fs::create_directories(data());
        // Made before the configuration that names it: the form refuses to save when this file
        // doesn't exist.
        write_text(control_file(), "[Servidor]\n");
        agent::AgentConfig writer(data());
        writer.p_CarregaConfiguracaoGenerica();
        // An EXPECT, because the fatal ASSERT macros can't be used in a constructor.
        EXPECT_TRUE(writer.p_RegravaConfiguracaoGenerica(sample_general_config(control_file())));
        // A key of a newer version that this form knows nothing about.
        f_GravaIni(general(), "Futuro", "Chave", "valor");
    }

    // Ends in a slash because general() and AgentConfig's callers use it as a prefix for file
    // names.
    std::string data() const { return dir_.file("data") + "/"; }
    std::string general() const { return data() + "Qorvex.ini"; }
    std::string control_file() const { return dir_.file("quorvanel.ini"); }

    // Reads the file anew with its own AgentConfig and returns a copy, so the result shows what
    // was really written and outlives the reader. An empty text from the load means that it went
    // well.
    agent::t_CfgMonGenerico reload() const {
        agent::AgentConfig reader(data());
        EXPECT_EQ(reader.p_CarregaConfiguracaoGenerica(), "");
        return *reader.v_CfgMonGenerico();
    }

    // Finds a widget by type and object name. A name that exists on a widget of another type
    // counts as missing too, and the failure names it.
    template <typename W>
    W* find(const ui::TfrConfigGenerico& form, const char* name) {
        auto* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Replaces the text by key presses, as a user would, so that handlers of typed input run too.
    // Delete removes the selection first, which also makes an empty text leave the field empty.
    void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        // Sent by hand, since no Enter is pressed and the focus may stay in the field; the form
        // may do its tidying of the text on this signal.
        emit edit->editingFinished();
    }

    TempDir dir_;
};

TEST_F(GeneralFormTest, SavedConfigurationLoadsBackEqualAndKeepsUnshownKeys) {
    const agent::t_CfgMonGenerico before = reload();
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    find<QPushButton>(form, "btOk")->click();
    // The form ends with 1 for "btOk" and with 2 for "btCancel".
    EXPECT_EQ(form.result(), 1);
    EXPECT_TRUE(reload() == before);
    EXPECT_EQ(f_LerIni(general(), "Futuro", "Chave", ""), "valor");
}

TEST_F(GeneralFormTest, EditsReachTheFile) {
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    // Typed in small letters on purpose: the value comes back as "CTX NOVO".
    type(find<QLineEdit>(form, "edContextoQuorvanelLogon"), QStringLiteral("ctx novo"));
    type(find<QLineEdit>(form, "edSenhaBDUploads"), QStringLiteral("nova senha"));
    // The "Tx" field is stored at index 1 and the "Rx" field below at index 0, so mixing up the
    // two directions fails the checks.
    find<QSpinBox>(form, "spTarefasParaleloTx")->setValue(42);
    find<QSpinBox>(form, "spQtdMaxSimultRx")->setValue(3);
    find<QCheckBox>(form, "ckLogMsgDetalhes")->click();
    find<QRadioButton>(form, "rbUsarSubPastasTarefasNao")->click();
    find<QComboBox>(form, "cbFormaGeracaoLog")->setCurrentIndex(0);
    find<QCheckBox>(form, "ckAtivarUploadsFTP")->click();
    type(find<QLineEdit>(form, "edArqRelatDownloadsFTP"), QStringLiteral("/tmp/ftp.txt"));
    find<QPushButton>(form, "btAplicar")->click();

    // Despite its name, this holds what the file has after the save; the literals below are the
    // expected values.
    agent::t_CfgMonGenerico expected = reload();
    EXPECT_EQ(expected.v_ContextoQuorvanelLogon, "CTX NOVO");
    EXPECT_EQ(expected.v_SenhaBDUploads, "nova senha");
    EXPECT_EQ(expected.v_TarefasParalelo[1], 42);
    EXPECT_EQ(expected.v_QtdMaxSimult[0], 3);
    EXPECT_FALSE(expected.v_SupMsgPrev); // "show details" checked means no suppression
    EXPECT_FALSE(expected.v_UsarSubPastasTarefas);
    EXPECT_EQ(expected.v_FormaGeracaoLog, 0);
    // FTP uploads are kind 7 and FTP downloads kind 6, as the report file below shows.
    EXPECT_TRUE(expected.v_Ativar[7]);
    EXPECT_EQ(expected.v_ArqRelat[6], "/tmp/ftp.txt");
    EXPECT_EQ(expected.v_QtdMaxErrosExcecao, 7); // not shown, kept
}

TEST_F(GeneralFormTest, CancelWritesNothing) {
    const std::string before = read_text(general());
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    // Changes a box and a text field, so the unchanged file isn't just due to there being nothing
    // to save.
    find<QCheckBox>(form, "ckEnvMailErros")->click();
    type(find<QLineEdit>(form, "edServSmtp"), QStringLiteral("outro.servidor"));
    find<QPushButton>(form, "btCancel")->click();
    EXPECT_EQ(form.result(), 2);
    EXPECT_EQ(read_text(general()), before);
}

// Minutes in the locale's number format; what is not a number of minutes in range is refused with
// a word and nothing is written, where it used to become one minute, or a value that switches the
// kind off for good.
TEST_F(GeneralFormTest, IntervalsAreTypedInMinutesAndStoredInMilliseconds) {
    const QString dp = QLocale().decimalPoint();
    // The separator that is not the decimal one. With it the table holds in a locale with a
    // decimal point and in one with a comma.
    const QString other = dp == QStringLiteral(".") ? QStringLiteral(",") : QStringLiteral(".");
    const std::int64_t before = reload().v_TempoDormeConsulta[0];
    // Minutes times 60000 give the stored value: 1.5 becomes 90000, 1500 becomes 90000000, and an
    // empty field counts as 1 minute, 60000. With a decimal point, "1,500" is refused instead of
    // being read as 1500 or 1.5. 99999999999 minutes would be about 6.0e15 ms, which fits in 64
    // bits, yet it is refused as well.
    const struct {
        QString typed;
        QString shown;
        std::int64_t stored; // 0: refused
    } cases[] = {
        {QStringLiteral("1") + dp + QStringLiteral("5"), QStringLiteral("1") + dp + "5", 90000},
        {QString(), QStringLiteral("1"), 60000},
        {QStringLiteral("1500"), QStringLiteral("1500"), 90000000},
        {QStringLiteral("abc"), QStringLiteral("abc"), 0},
        {QStringLiteral("0") + other + QStringLiteral("2"), QStringLiteral("0") + other + "2", 0},
        {QStringLiteral("1") + other + QStringLiteral("500"), QStringLiteral("1") + other + "500",
         0},
        {QStringLiteral("99999999999"), QStringLiteral("99999999999"), 0},
        {QStringLiteral("0"), QStringLiteral("0"), 0},
        {QStringLiteral("-5"), QStringLiteral("-5"), 0},
    };
    // A new form for each case, but the same file: a refused case is compared with what the last
    // accepted one left, not with the sample.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        agent::AgentConfig config(data());
        ui::TfrConfigGenerico form(config);
        form.show();
        find<QTabWidget>(form, "pcOperacao")->setCurrentIndex(0);
        auto* edit = find<QLineEdit>(form, "edTempoDormeConsultaEntradas");
        type(edit, c.typed);
        // Checked before saving: a refused text stays as typed for the user to correct, while the
        // empty field already shows "1".
        EXPECT_EQ(edit->text(), c.shown);
        const std::string file_before = read_text(general());
        std::vector<ModalStep> answers;
        // A refused value brings up one message to close; an accepted one must save without any
        // dialog.
        if (c.stored == 0) {
            answers.push_back(click("btFechar"));
        }
        ModalScript script(answers);
        find<QPushButton>(form, "btAplicar")->click();
        EXPECT_TRUE(script.finished());
        if (c.stored != 0) {
            EXPECT_EQ(reload().v_TempoDormeConsulta[0], c.stored);
            continue;
        }
        ASSERT_EQ(script.messages().size(), 1);
        // The message quotes the text as typed, so the user can tell which entry is meant.
        EXPECT_TRUE(script.messages()[0].startsWith(QStringLiteral("Intervalo inválido: \"") +
                                                    c.typed + QLatin1Char('"')));
        EXPECT_EQ(read_text(general()), file_before);
        // isVisible() also needs the form itself to be open, so this covers both: the form was not
        // closed and the field's page is shown.
        EXPECT_TRUE(edit->isVisibleTo(&form) && edit->isVisible()) << "its page is in front";
    }
    EXPECT_NE(before, 0);
}

TEST_F(GeneralFormTest, MissingControlFileStopsTheSaveOnItsPage) {
    const std::string before = read_text(general());
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    // A path in the test's own folder that nothing creates.
    const std::string missing = dir_.file("nao-existe.ini");
    type(find<QLineEdit>(form, "edNomeCfgQuorvanelEsp"), QString::fromStdString(missing));
    // Moves away from the page with the wrong entry, so that the page checks below prove the
    // failed save brought it back.
    find<QTabWidget>(form, "pcOperacao")->setCurrentIndex(0);
    ModalScript script({click("btFechar")});
    find<QPushButton>(form, "btOk")->click();
    EXPECT_EQ(script.messages(),
              QStringList{QStringLiteral("Arquivo de configuração Quorvanel não existe: \"") +
                          QString::fromStdString(missing) + "\""});
    // "btOk" normally closes the form; a stopped save must leave it open with its edits.
    EXPECT_TRUE(form.isVisible());
    // The field sits on a page within a page, so both the outer and the inner tab widget have to
    // switch.
    EXPECT_EQ(find<QTabWidget>(form, "pcOperacao")->currentWidget()->objectName(),
              QStringLiteral("tsConexoesOperacao"));
    EXPECT_EQ(find<QTabWidget>(form, "pcConexoesOperacao")->currentWidget()->objectName(),
              QStringLiteral("tsQuorvanel"));
    EXPECT_EQ(read_text(general()), before);
}

// The configuration folder cannot be written: a folder stands where the lock file of the general
// file must be made, which stops every write, even root's.
TEST_F(GeneralFormTest, WriteFailureGivesTheSystemTextAndLosesNothing) {
    const std::string before = read_text(general());
    // The saves in the fixture may have left a lock file here, and a folder can't be created over
    // it. When there is none, the removal does nothing.
    fs::remove(general() + ".lock");
    fs::create_directory(general() + ".lock");
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    type(find<QLineEdit>(form, "edServSmtp"), QStringLiteral("outro.servidor"));
    ModalScript script({click("btFechar")});
    find<QPushButton>(form, "btOk")->click();
    ASSERT_EQ(script.messages().size(), 1);
    const QString prefix = QStringLiteral("Erro ao gravar configuração. Por favor, verifique "
                                          "permissões do usuário nas pastas de configuração: ");
    EXPECT_TRUE(script.messages()[0].startsWith(prefix)) << script.messages()[0].toStdString();
    // Something must follow the fixed words: the system's reason. Its wording isn't compared, as
    // it can differ between systems and languages.
    EXPECT_GT(script.messages()[0].size(), prefix.size());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(read_text(general()), before);
}

// Another instance saves the general file while this form is open: its save asks first, and "Não"
// twice leaves the other's value and this form's edit as they are.
TEST_F(GeneralFormTest, SaveAfterAnotherInstancesSaveAsksFirst) {
    // Opened before the other instance saves; the order matters, because the form must hold the
    // older state for the question to come up.
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    {
        // Its own AgentConfig, so the two forms share nothing but the file, as two processes
        // would.
        agent::AgentConfig other_config(data());
        ui::TfrConfigGenerico other(other_config);
        other.show();
        type(find<QLineEdit>(other, "edServSmtp"), QStringLiteral("da.outra.instancia"));
        // No script is needed here: nobody has saved since this form was opened, so it asks
        // nothing.
        find<QPushButton>(other, "btOk")->click();
    }
    type(find<QLineEdit>(form, "edMailOrigemErros"), QStringLiteral("desta@janela"));
    {
        // Both questions are answered "btNao", and finished() confirms that both really came. The
        // block ends this script before the next one starts.
        ModalScript script({click("btNao"), click("btNao")});
        find<QPushButton>(form, "btAplicar")->click();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(reload().v_ServSmtp, "da.outra.instancia");
    EXPECT_NE(reload().v_MailOrigemErros, "desta@janela");
    // The edit was not typed again: it is still in the form after the refusal, and one "btSim" is
    // enough to save it.
    ModalScript script({click("btSim")});
    find<QPushButton>(form, "btOk")->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(reload().v_MailOrigemErros, "desta@janela");
}

TEST_F(GeneralFormTest, MailGroupsFollowTheBoxAndTheSubjectGetsItsMarker) {
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    // Entered while the box is still ticked, before the click below disables the mail groups.
    type(find<QLineEdit>(form, "edAssuntoMailErros"), QStringLiteral("Falhas"));
    auto* box = find<QCheckBox>(form, "ckEnvMailErros");
    // The click is meant to switch mail off, so the test stops if the sample didn't start with it
    // on.
    ASSERT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(find<QGroupBox>(form, "gbMailErros")->isEnabled());
    EXPECT_FALSE(find<QGroupBox>(form, "gbSessoesErros")->isEnabled());
    find<QPushButton>(form, "btAplicar")->click();
    const agent::t_CfgMonGenerico saved = reload();
    EXPECT_FALSE(saved.v_EnvMailErros);
    // "Falhas" was typed without the marker; the save puts "[AssuntoAutomatico]" in front of it.
    EXPECT_EQ(saved.v_AssuntoMailErros, "[AssuntoAutomatico]Falhas");
    EXPECT_EQ(saved.v_ServSmtp, "smtp.exemplo"); // still saved while disabled
    EXPECT_TRUE(saved.v_SGeralMailErros);
}

TEST_F(GeneralFormTest, ActivePageCaptionIsMarked) {
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico form(config);
    form.show();
    auto* tabs = find<QTabWidget>(form, "pcOperacao");
    // The first page is marked as soon as the form opens, without a page change to trigger it.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("[Tarefas]"));
    tabs->setCurrentIndex(3);
    // The page left behind must lose its brackets, otherwise two captions would look active.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Tarefas"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("[Registro de Eventos]"));
}

} // namespace
} // namespace qorvex::test
