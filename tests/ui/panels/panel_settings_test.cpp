// The panels' start-up settings from switches, the run-control file and the settings files; the
// options dialog and the logon entry; the start of the agent's configuration.
#include <QCheckBox>
#include <QComboBox>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/desktop_entry.h"
#include "shared/ini.h"
#include "support/eventually.h"
#include "support/file_text.h"
#include "support/find_child.h"
#include "support/modal_script.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/panels/autostart.h"
#include "ui/panels/panel_actions.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// Gives each test its own temporary folder tree, with the data folder already created and the
// run-control file named but not written. A test that writes nothing therefore sees pure defaults,
// and one that needs a setting writes the ini key first and resolves afterwards.
class PanelSettingsTest : public ::testing::Test {
protected:
    PanelSettingsTest() {
        // Must be set before a test resolves its settings: the logon entry's path is built from
        // it, here config/autostart/Lumic_Qorvex.desktop inside the temporary folder. Otherwise
        // the options dialog tests would write and delete an entry in the user's real
        // configuration.
        env_.set("XDG_CONFIG_HOME", dir_.file("config"));
        activity_.data_folder = data();
        activity_.run_control_file = data() + "RunSrvc.ini";
        std::filesystem::create_directories(data());
    }
    // The trailing slash is part of the value, because file names are appended to it directly, as
    // in data() + "Lumic.ini".
    std::string data() const { return dir_.file("data") + "/"; }
    // Reads the files anew on each call, so a test can change a key between two calls and compare
    // the results. A PanelSettings obtained earlier keeps its old values.
    ui::PanelSettings resolve(const std::vector<std::string>& arguments) {
        return ui::resolve_panel_settings(arguments, activity_, dir_.file("bin"));
    }

    // Declared first and so destroyed last: env_ goes before the folder its variable points into.
    TempDir dir_;
    ScopedEnv env_;
    ActivitySettings activity_;
};

TEST_F(PanelSettingsTest, DefaultsFindTheAgentItsUnitsAndItsStatusRoot) {
    const ui::PanelSettings s = resolve({});
    EXPECT_EQ(s.settings_file, data() + "Lumic.ini");
    EXPECT_EQ(s.agent_program, dir_.file("bin") + "/qorvex");
    EXPECT_EQ(s.agent_config_argument, "/c");
    // The units the agent and the service monitor install.
    EXPECT_EQ(s.agent_service_name, "Qorvex_Srvc");
    EXPECT_EQ(s.monitor_service_name, "Qorvex_Monitor");
    EXPECT_EQ(s.status_root, data() + "Qorvex.fms");
    EXPECT_EQ(s.autostart_entry, dir_.file("config") + "/autostart/Lumic_Qorvex.desktop");
    // False because no entry file exists yet under the temporary configuration folder.
    EXPECT_FALSE(s.run_at_logon);
    EXPECT_FALSE(s.show_at_start);
    EXPECT_TRUE(s.config_commands.empty());
}

// The letter after the slash selects the switch and the rest is its value. "/SHOW", "/STOP" and
// "/Sshow" are thus three S switches with the values "HOW", "TOP" and "show", and the last one
// gives the service name "show".
TEST_F(PanelSettingsTest, SwitchesKeepTheirLetterCaseAndTheLastOneWins) {
    // The four expected values are all strings filled in by position, so two of them swapped in a
    // row still compile; keep the order settings, program, service, root.
    struct Case {
        std::vector<std::string> arguments;
        std::string settings, program, service, root;
    };
    const std::string bin = dir_.file("bin") + "/";
    // A bare file name is placed in the data folder, while a full path is taken as it stands. For
    // the root, "Qorvex2" gains the folder and ".fms", whereas "/srv/Raiz.Fms/" keeps its own
    // ending and loses only the last slash. A switch with no value, or with blanks alone, changes
    // nothing: "/C" after "/C/etc/x/P.ini" leaves that path in force.
    const std::vector<Case> cases = {
        {{"/CPainel.ini"},
         data() + "Painel.ini",
         bin + "qorvex",
         "Qorvex_Srvc",
         data() + "Qorvex.fms"},
        {{"/C/etc/x/P.ini", "/C"},
         "/etc/x/P.ini",
         bin + "qorvex",
         "Qorvex_Srvc",
         data() + "Qorvex.fms"},
        {{"/SHOW", "/STOP", "/Sshow"},
         data() + "Lumic.ini",
         bin + "qorvex",
         "show",
         data() + "Qorvex.fms"},
        {{"/SOutro_Srvc", "/SFinal"},
         data() + "Lumic.ini",
         bin + "qorvex",
         "Final",
         data() + "Qorvex.fms"},
        {{"/X/opt/q/qorvex"},
         data() + "Lumic.ini",
         "/opt/q/qorvex",
         "Qorvex_Srvc",
         data() + "Qorvex.fms"},
        {{"/FQorvex2"},
         data() + "Lumic.ini",
         bin + "qorvex",
         "Qorvex_Srvc",
         data() + "Qorvex2.fms"},
        {{"/F/srv/Raiz.Fms/"},
         data() + "Lumic.ini",
         bin + "qorvex",
         "Qorvex_Srvc",
         "/srv/Raiz.Fms"},
        {{"/f", "/x", "/c  "},
         data() + "Lumic.ini",
         bin + "qorvex",
         "Qorvex_Srvc",
         data() + "Qorvex.fms"},
    };
    for (const Case& c : cases) {
        const ui::PanelSettings s = resolve(c.arguments);
        // Failures are labelled with the first argument only, so each row needs at least one
        // argument and a first one that no other row has.
        const std::string shown = c.arguments.front();
        EXPECT_EQ(s.settings_file, c.settings) << shown;
        EXPECT_EQ(s.agent_program, c.program) << shown;
        EXPECT_EQ(s.agent_service_name, c.service) << shown;
        EXPECT_EQ(s.status_root, c.root) << shown;
    }
}

// The service name has four sources, tried here from weakest to strongest: the ini beside the
// program, the ini in the data folder, the run-control file and the /S switch. Each step adds a
// stronger source and leaves the weaker ones in place, so the order of the writes is what proves
// the precedence.
TEST_F(PanelSettingsTest, RunControlAndServiceSettingsFileNameTheAgentAndItsServices) {
    // The service settings file beside the agent's program counts when the data folder has none.
    std::filesystem::create_directories(dir_.file("opt"));
    // The settings file takes its name from the program: "agente" leads to "agente.ini". The
    // program itself is not created, as resolving only needs its path.
    f_GravaIni(dir_.file("opt/agente.ini"), "Servico", "ServiceName", "Do_Programa");
    f_GravaIni(activity_.run_control_file, "Executar", "AplicacaoPath", dir_.file("opt/agente"));
    f_GravaIni(activity_.run_control_file, "Executar", "AplicacaoConfig", "/C /M");
    f_GravaIni(activity_.run_control_file, "Servico", "Monitor", "Vigia");
    ui::PanelSettings s = resolve({});
    EXPECT_EQ(s.agent_program, dir_.file("opt/agente"));
    EXPECT_EQ(s.agent_config_argument, "/C /M");
    EXPECT_EQ(s.agent_service_settings_file, dir_.file("opt/agente.ini"));
    EXPECT_EQ(s.agent_service_name, "Do_Programa");
    EXPECT_EQ(s.monitor_service_name, "Vigia");

    f_GravaIni(data() + "agente.ini", "Servico", "ServiceName", "Da_Pasta");
    EXPECT_EQ(resolve({}).agent_service_name, "Da_Pasta");
    f_GravaIni(activity_.run_control_file, "Servico", "ServiceName", "Do_Controle");
    EXPECT_EQ(resolve({}).agent_service_name, "Do_Controle");
    EXPECT_EQ(resolve({"/SDa_Linha"}).agent_service_name, "Da_Linha");
}

// Commands are read from number 1 upwards until one is missing. With 1, 2 and 4 present, the gap
// at 3 ends the list and "nunca" is left out. Names run parallel to commands, so the unnamed first
// one gets "Configuração 1", its number being the list index plus one.
TEST_F(PanelSettingsTest, ConfigurationsStopAtTheFirstGapAndNamesHaveDefaults) {
    const std::string ini = data() + "Lumic.ini";
    f_GravaIni(ini, "Configs", "CmdConfig1", "qorvex /C");
    f_GravaIni(ini, "Configs", "CmdConfig2", "qorvex /C /RB.ini");
    f_GravaIni(ini, "Configs", "NomeConfig2", "Filial");
    f_GravaIni(ini, "Configs", "CmdConfig4", "nunca");
    // Written in lower case on purpose: the dialog saves "Sim", but reading must accept "sim" too.
    f_GravaIni(ini, "Painel", "MostraAoCarregar", "sim");
    const ui::PanelSettings s = resolve({});
    EXPECT_EQ(s.config_commands, (std::vector<std::string>{"qorvex /C", "qorvex /C /RB.ini"}));
    EXPECT_EQ(s.config_names, (std::vector<std::string>{"Configuração 1", "Filial"}));
    EXPECT_TRUE(s.show_at_start);
}

TEST_F(PanelSettingsTest, DataFolderThatCannotBeCreatedIsReported) {
    // A plain file where a parent folder is needed makes creation fail for every user, root
    // included, which removing permissions would not do.
    write_text(dir_.file("blocker"), "x");
    activity_.data_folder = dir_.file("blocker") + "/data/";
    EXPECT_EQ(ui::create_panel_data_folder(resolve({})),
              "Sem permissão para criar " + dir_.file("blocker") + "/data/");
    activity_.data_folder = data();
    // The folder already exists from the constructor, so this also shows that an existing folder
    // counts as success, reported by an empty string.
    EXPECT_EQ(ui::create_panel_data_folder(resolve({})), "");
    EXPECT_TRUE(std::filesystem::is_directory(data()));
}

TEST_F(PanelSettingsTest, OptionsDialogWritesTheSettingsAndTheLogonEntry) {
    ui::PanelSettings s = resolve({});
    bool scroll = false;
    // Arguments with blanks, quotes and "%" must come back from the entry word for word.
    const std::vector<std::string> own{"/FQorvex", "/CMeu Painel.ini", "a\"b$c%d\\e"};
    {
        // The script has to exist before the dialog is opened, since the call below returns only
        // once the dialog is closed. Each step must therefore end with a click that closes it.
        ModalScript script({[](QWidget* modal) {
            child<QCheckBox>(*modal, "ckCarregaNoLogon")->setChecked(true);
            child<QCheckBox>(*modal, "ckMostraAoCarregar")->setChecked(true);
            child<QCheckBox>(*modal, "ckRolagem")->setChecked(true);
            click("btOk")(modal);
        }});
        EXPECT_TRUE(ui::p_ConfiguraPainel(nullptr, s, &scroll, own));
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(scroll);
    EXPECT_EQ(f_LerIni(s.settings_file, "Painel", "MostraAoCarregar", ""), "Sim");
    EXPECT_EQ(f_LerIni(s.settings_file, "Janelas", "Rolagem", ""), "Sim");
    const std::string entry = read_text(s.autostart_entry);
    // The newline in the search text ties the match to the start of a line, so a key that merely
    // ends in "Exec=" is not taken for it.
    const std::size_t exec = entry.find("\nExec=");
    ASSERT_NE(exec, std::string::npos) << entry;
    // The search text is 6 characters long, so the value starts at exec + 6; the closing newline
    // is sought from exec + 1 to step over the one at exec. With exec at 10 and the next newline
    // at 40, this takes 24 characters, 16 to 39.
    const std::string value = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
    std::vector<std::string> expected{dir_.file("bin") + "/lumic"};
    expected.insert(expected.end(), own.begin(), own.end());
    // Comparing the split words rather than the raw line checks what a launcher would pass on,
    // whatever quoting style the entry uses.
    EXPECT_EQ(exec_words(value), expected) << value;
    EXPECT_TRUE(resolve({}).run_at_logon);

    // The tray panel's variant has no scroll box; cancel changes nothing, OK removes the entry.
    {
        ModalScript script({[](QWidget* modal) {
            EXPECT_EQ(modal->findChild<QCheckBox*>(QStringLiteral("ckRolagem")), nullptr);
            // The box is changed before cancelling, so the entry still being there afterwards
            // shows that the change was discarded, not that there was none.
            child<QCheckBox>(*modal, "ckCarregaNoLogon")->setChecked(false);
            click("btCancelar")(modal);
        }});
        EXPECT_FALSE(ui::p_ConfiguraPainel(nullptr, s, nullptr, own));
    }
    EXPECT_TRUE(resolve({}).run_at_logon);
    {
        ModalScript script({[](QWidget* modal) {
            child<QCheckBox>(*modal, "ckCarregaNoLogon")->setChecked(false);
            child<QCheckBox>(*modal, "ckMostraAoCarregar")->setChecked(false);
            click("btOk")(modal);
        }});
        EXPECT_TRUE(ui::p_ConfiguraPainel(nullptr, s, nullptr, own));
    }
    EXPECT_FALSE(std::filesystem::exists(s.autostart_entry));
    EXPECT_EQ(f_LerIni(s.settings_file, "Painel", "MostraAoCarregar", ""), "Não");
    // Still the value from the first pass: without a scroll box, OK must leave this key alone
    // instead of writing a default over it.
    EXPECT_EQ(f_LerIni(s.settings_file, "Janelas", "Rolagem", ""), "Sim");
}

// Settings read when the window opened, changed since by the other panel: the dialog shows what
// is on disk, and OK without touching anything keeps it (it deleted the other's logon entry).
TEST_F(PanelSettingsTest, OptionsDialogStartsFromTheSettingsOnDiskNow) {
    ui::PanelSettings s = resolve({});
    ASSERT_FALSE(s.run_at_logon);
    // Deliberately the opposite of what is saved below, so an unchecked box and the final false
    // can only have come from the file.
    bool scroll = true;
    // Meanwhile: the logon entry written, "show at start" and "no scrolling" saved.
    ASSERT_TRUE(ui::write_autostart_entry(s.autostart_entry, {"lumic"}));
    f_GravaIni(s.settings_file, "Painel", "MostraAoCarregar", "Sim");
    f_GravaIni(s.settings_file, "Janelas", "Rolagem", "Não");
    {
        ModalScript script({[](QWidget* modal) {
            EXPECT_TRUE(child<QCheckBox>(*modal, "ckCarregaNoLogon")->isChecked());
            EXPECT_TRUE(child<QCheckBox>(*modal, "ckMostraAoCarregar")->isChecked());
            EXPECT_FALSE(child<QCheckBox>(*modal, "ckRolagem")->isChecked());
            click("btOk")(modal);
        }});
        EXPECT_TRUE(ui::p_ConfiguraPainel(nullptr, s, &scroll, {}));
        // The expectations inside the step run only if the dialog really appeared; this check
        // keeps them from being skipped unnoticed.
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(std::filesystem::exists(s.autostart_entry));
    EXPECT_EQ(f_LerIni(s.settings_file, "Painel", "MostraAoCarregar", ""), "Sim");
    EXPECT_FALSE(scroll);
}

TEST_F(PanelSettingsTest, ConfigurationStartRunsTheChosenCommandWithoutAShell) {
    const std::string ini = data() + "Lumic.ini";
    const std::string marker = dir_.file("a b;rm");
    // A command's words reach the program as written: ";" and the blank are no shell syntax.
    f_GravaIni(ini, "Configs", "CmdConfig1", "touch '" + dir_.file("primeira") + "'");
    f_GravaIni(ini, "Configs", "CmdConfig2", "touch '" + marker + "'");
    f_GravaIni(ini, "Configs", "NomeConfig2", "Segunda");
    // The index counts from 0, so "1" preselects CmdConfig2, shown as "Segunda".
    f_GravaIni(ini, "Configs", "ItemIndex", "1");
    const ui::PanelSettings s = resolve({});
    {
        ModalScript script({[](QWidget* modal) {
            auto* list = child<QComboBox>(*modal, "cbNomeConfig");
            EXPECT_EQ(list->currentText(), "Segunda");
            EXPECT_EQ(list->count(), 2);
            click("btMostraConfig")(modal);
        }});
        ui::p_ChamaConfiguracao(nullptr, s);
        EXPECT_TRUE(script.finished());
    }
    // The started command runs as a separate process, so its file may appear only after the call
    // has returned.
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(marker); }, seconds(10)));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("primeira")));
    EXPECT_EQ(f_LerIni(ini, "Configs", "ItemIndex", ""), "1");

    // Without any configuration listed the agent program is started with its argument; one
    // that is not there is reported with the command.
    ui::PanelSettings none = resolve({"/X" + dir_.file("falta/qorvex")});
    // Cleared by hand because Lumic.ini still lists two commands, which would otherwise be offered
    // instead of the agent program.
    none.config_commands.clear();
    ModalScript script({click("btFechar")});
    ui::p_ChamaConfiguracao(nullptr, none);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages().front().toStdString(),
              "2 - Erro na chamada de [" + dir_.file("falta/qorvex") + " /c]");
}

} // namespace
} // namespace qorvex::test
