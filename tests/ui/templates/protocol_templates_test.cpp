// The template list of the task form against quorvaneld: context ACME keeps templates 7 and 12,
// context OUTRO none (server_fixture.h). Each test has its own data folder, so its cache files.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <filesystem>

#include <gtest/gtest.h>

#include "server_fixture.h"
#include "shared/xml/xml_element.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "ui/config/protocol_templates.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using ui::p_MostraGabaritoSelecionado;
using ui::p_PreencheListaGabaritos;

const QString kVazia = QStringLiteral("Não há gabaritos cadastrados no contexto configurado.");

// Holds one task, its configuration and an empty list box, with the cache under a temporary folder
// of its own. Tests change the task's fields or put a cache file in place first, then call fill
// and compare the items.
class TemplateListTest : public ::testing::Test {
protected:
    // The key NOTAS set here is also the base name of the cache file that cache() returns.
    TemplateListTest() : config_(dir_.file("data") + "/") {
        fs::create_directories(dir_.file("data/Qorvex.tsk"));
        config_.p_CarregaConfiguracaoGenerica();
        task_.v_TarefaChave = "NOTAS";
        log_on_as("ana", "ACME");
    }

    // The task's own logon, through the shared server's configuration for that user.
    void log_on_as(const std::string& user, const std::string& context) {
        // With 1 the logon fields below are used; the general logon test sets 0 to fall back on
        // the shared configuration.
        task_.v_QualConfigQuorvanel = 1;
        task_.v_NomeCfgQuorvanel = (shared().work / ("cfg-" + user) / "api.ini").string();
        task_.v_ContextoQuorvanelLogon = context;
        task_.v_UsuarioQuorvanelLogon = user;
        task_.v_SenhaQuorvanelLogon = "senha-" + user;
    }

    // A configuration that leads to a port nothing listens on.
    void service_down() {
        const std::string file = dir_.file("parado.ini");
        write_text(file, "[Conexao]\nServidor=127.0.0.1\nPortaTcp=" + std::to_string(free_port()) +
                             "\nTls=Sim\nTempoConexao=2\n");
        task_.v_NomeCfgQuorvanel = file;
    }

    // Stays on NOTAS even when a test changes the task's key, so a test with another key has to
    // look for its file elsewhere.
    std::string cache() const { return dir_.file("data/Qorvex.tsk/ListasGabaritos/NOTAS.LGP"); }

    QStringList items() const {
        QStringList out;
        for (int i = 0; i < list_.count(); ++i) {
            out << list_.itemText(i);
        }
        return out;
    }

    // With refresh false an existing, readable cache file answers; with true the service is asked
    // even if there is one.
    void fill(bool refresh) { p_PreencheListaGabaritos(list_, task_, refresh, nullptr, config_); }

    // Declared before config_, whose initializer already asks it for the data folder.
    TempDir dir_;
    agent::AgentConfig config_;
    agent::t_CfgTarefaEspecifica task_;
    QComboBox list_;
};

// Each item is the code padded to five digits, a colon and the description. The ampersand and
// angle brackets of template 12 must arrive literally, which shows that escaping is undone on the
// way to the list.
const QStringList kServiceItems = {QStringLiteral("00007:Notas fiscais"),
                                   QStringLiteral("00012:Doze & <outros>")};

// Without a cache file the list comes from the service and leaves a cache behind, checked both as
// raw text (line ends, one space of indentation) and by parsing it again.
TEST_F(TemplateListTest, FromTheServiceSortedByCodeAndCachedWithIndentation) {
    task_.v_CodProtocoloEspecifico = 12;
    // A script without steps turns every modal window into a failure, so the fill has to pass
    // without a warning.
    ModalScript none({});
    fill(false);
    EXPECT_EQ(items(), kServiceItems) << "7 before 12: five digits before the colon";
    EXPECT_EQ(list_.currentText(), kServiceItems[1]) << "the stored code is selected";

    const std::string text = read_text(cache());
    EXPECT_NE(text.find("<Gabaritos>\r\n <Gabarito CodProtocolo=\"7\" Descricao=\"Notas "
                        "fiscais\"/>\r\n"),
              std::string::npos)
        << text;
    // Parsing also proves that the description with markup characters was escaped when written; a
    // raw one would break the file.
    xml::TXmlElement back;
    back.LoadFromFile(cache());
    EXPECT_EQ(back.ChildrenElements().Count(), 2u);
}

// The file lists 12, 3 and 40, and the list must show 3, 12, 40. The character reference in the
// second entry has to become a letter, and the extra attribute there has to be ignored.
TEST_F(TemplateListTest, FromTheCacheWithoutContactingTheService) {
    service_down(); // any contact would end in a warning, which fails the test
    fs::create_directories(fs::path(cache()).parent_path());
    write_text(cache(), "<?xml version=\"1.0\"?>\r\n<Gabaritos>\r\n"
                        " <Gabarito CodProtocolo=\"12\" Descricao=\"Doze\"/>\r\n"
                        " <Gabarito CodProtocolo=\"3\" Descricao=\"Tr&#234;s\" Outro=\"x\"/>\r\n"
                        " <Gabarito CodProtocolo=\"40\" Descricao=\"Quarenta\"/>\r\n"
                        "</Gabaritos>\r\n");
    task_.v_CodProtocoloEspecifico = 40;
    ModalScript none({});
    fill(false);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("00003:Três"), QStringLiteral("00012:Doze"),
                                    QStringLiteral("00040:Quarenta")}));
    EXPECT_EQ(list_.currentText(), QStringLiteral("00040:Quarenta"));

    task_.v_CodProtocoloEspecifico = 99; // no longer in the list: the first item
    fill(false);
    EXPECT_EQ(list_.currentIndex(), 0);
}

// The cache put here is well formed and would give 00003:Velho if it were read, so the service
// items prove that refresh passes over it. The old entry must also be gone from the file, not
// merged with the new ones.
TEST_F(TemplateListTest, RefreshAlwaysAsksTheServiceAndRewritesTheCache) {
    fs::create_directories(fs::path(cache()).parent_path());
    write_text(cache(),
               "<Gabaritos><Gabarito CodProtocolo=\"3\" Descricao=\"Velho\"/></Gabaritos>");
    ModalScript none({});
    fill(true);
    EXPECT_EQ(items(), kServiceItems);
    EXPECT_EQ(read_text(cache()).find("Velho"), std::string::npos);
    // This test stores no template code in the task, so the selection falls to the first item.
    EXPECT_EQ(list_.currentIndex(), 0);
}

// The inner element is opened but not closed, so the parser meets the outer end tag where it
// expects the inner one. The operator sees that error once, and the fill then goes on as if there
// were no cache: service list shown, file rewritten with both templates.
TEST_F(TemplateListTest, DamagedCacheIsReportedAndReplacedByTheServiceList) {
    fs::create_directories(fs::path(cache()).parent_path());
    write_text(cache(), "<Gabaritos><Gabarito CodProtocolo=\"3\"></Gabaritos>");
    ModalScript script({click("btFechar")});
    fill(false);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0],
              QStringLiteral("XML: Marca difere de esperada: Gabaritos <> Gabarito (Linha 1)"));
    EXPECT_EQ(items(), kServiceItems);
    xml::TXmlElement back;
    back.LoadFromFile(cache());
    EXPECT_EQ(back.ChildrenElements().Count(), 2u);
}

// An empty answer is not a silent success: one message tells the operator why there is nothing to
// choose.
TEST_F(TemplateListTest, AContextWithoutTemplatesLeavesTheListEmpty) {
    log_on_as("zeca", "OUTRO");
    ModalScript script({click("btFechar")});
    fill(false);
    EXPECT_EQ(script.messages(), QStringList{kVazia});
    EXPECT_EQ(list_.count(), 0);
}

// The warning is checked in parts because its error number depends on the system. A failed contact
// must also leave no cache file, or a later fill could take it for an answer.
TEST_F(TemplateListTest, AServiceThatIsDownIsNamedInTheWarning) {
    service_down();
    ModalScript script({click("btFechar")});
    fill(false);
    ASSERT_EQ(script.messages().size(), 1);
    const QString text = script.messages()[0];
    EXPECT_TRUE(text.contains(QStringLiteral(" - Não conectou com Quorvanel. ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("(Não será possível configurar gabarito de protocolo específico)")));
    // toInt gives 0 for text that is not a number, so this one check asks for a leading number and
    // for one other than zero.
    EXPECT_NE(text.section(QLatin1Char(' '), 0, 0).toInt(), 0);
    EXPECT_EQ(list_.count(), 0);
    EXPECT_FALSE(fs::exists(cache()));
}

// A key that would not stay one file in the cache folder gets the list without a cache.
TEST_F(TemplateListTest, AKeyLeadingOutOfTheFolderIsNeverACacheFile) {
    task_.v_TarefaChave = "../FORA";
    ModalScript none({});
    fill(false);
    EXPECT_EQ(items(), kServiceItems);
    // Joined to the cache folder, the key would give data/Qorvex.tsk/FORA.LGP, which cache() does
    // not name, so the whole test folder is searched by extension.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
        EXPECT_NE(entry.path().extension(), ".LGP") << entry.path();
    }
}

// The general settings take over the configuration file and the logon of ana, while the task is
// left with another user name. A full list therefore shows that the general logon was used and not
// the task's.
TEST_F(TemplateListTest, TheGeneralLogonServesATaskWithoutItsOwn) {
    agent::t_CfgMonGenerico general = *config_.v_CfgMonGenerico();
    general.v_NomeCfgQuorvanel = task_.v_NomeCfgQuorvanel;
    general.v_ContextoQuorvanelLogon = "ACME";
    general.v_UsuarioQuorvanelLogon = "ana";
    general.v_SenhaQuorvanelLogon = "senha-ana";
    ASSERT_TRUE(config_.p_RegravaConfiguracaoGenerica(general));
    task_.v_QualConfigQuorvanel = 0;
    task_.v_UsuarioQuorvanelLogon = "ninguem";
    ModalScript none({});
    fill(false);
    EXPECT_EQ(items(), kServiceItems);
}

// The dialog is modal, so its contents are copied out by the step while it is open and compared
// after the call returns.
TEST_F(TemplateListTest, TheSelectedTemplateIsShownReadOnly) {
    {
        // The block ends this script before the next one starts; its timer would otherwise meet
        // the template dialog with no step left and fail the test.
        ModalScript none({});
        fill(false);
    }
    // Index 1 is 00012, the template whose text the service returns as Tipo=doze.
    list_.setCurrentIndex(1);
    QString shown;
    QString variables;
    ModalScript script({[&](QWidget* dialog) {
        auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("memGabarito"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        shown = text->toPlainText();
        variables = dialog->findChild<QLabel*>(QStringLiteral("stVariaveis"))->text();
        click("btFechar")(dialog);
    }});
    p_MostraGabaritoSelecionado(list_, task_, nullptr, config_);
    // Proves that the dialog did open; without it the step would not have run and both strings
    // would be empty.
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown, QStringLiteral("Tipo=doze\n"));
    EXPECT_EQ(variables, QStringLiteral("Tarefa=NOTAS"));
}

// The item is added by hand, so it names a code that the service lacks, as a stale list would. The
// 99 in the message is read from the item's text, without its leading zeros.
TEST_F(TemplateListTest, ATemplateTheServiceDoesNotKeepIsAWarning) {
    list_.addItem(QStringLiteral("00099:Removido"));
    ModalScript script({click("btFechar")});
    p_MostraGabaritoSelecionado(list_, task_, nullptr, config_);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(
        script.messages()[0].startsWith(QStringLiteral("Erro ao tentar recuperar gabarito 99 ")))
        << script.messages()[0].toStdString();
}

// Only the first colon divides: "00012:a:b" gives 12. Text without a colon is read whole, so "12"
// gives 12, and a part that is empty or not a number gives 0.
TEST(TemplateItemCode, IsTheNumberBeforeTheFirstColon) {
    const std::pair<const char*, int> cases[] = {
        {"00007:Notas", 7}, {"00012:a:b", 12}, {"12", 12}, {"abc:1", 0}, {"", 0}, {":7", 0},
    };
    for (const auto& [text, code] : cases) {
        EXPECT_EQ(ui::f_CodigoItemGabarito(QString::fromUtf8(text)), code) << text;
    }
}

} // namespace
} // namespace qorvex::test
