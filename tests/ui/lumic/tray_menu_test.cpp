// The tray panel's hidden form on a desktop with a real tray: the icon, its menu, what each item
// starts, and the once-only ending.
#include <QCheckBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/program_identity.h"
#include "shared/desktop_entry.h"
#include "shared/ini.h"
#include "support/file_text.h"
#include "support/find_child.h"
#include "support/modal_script.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tray_desktop.h"
#include "ui/lumic/tray_menu.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// The warning of a monitoring window that could not be started (2: no such program).
QString start_failed(const std::string& folder, const char* mode, const std::string& argument) {
    // Builds the whole expected text, each word in its own quotes. With folder /t/bin, mode /show
    // and argument /CPainel x.ini it gives: 2 - Erro na chamada de ["/t/bin/orbel" "/show"
    // "/CPainel x.ini"]. An argument with a space split in two would not match.
    return QString::fromStdString("2 - Erro na chamada de [\"" + folder + "/orbel\" \"" + mode +
                                  "\" \"" + argument + "\"]");
}

// Gives each test a form's settings inside a temporary folder. The form is not made here, because
// tests change settings_ first and the form takes the settings when it is constructed.
class TrayMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so the tests need no check of
        // their own for the tray.
        if (!tray_desktop_missing().empty()) {
            GTEST_SKIP() << tray_desktop_missing();
        }
        // Whatever the panel starts keeps to the test's folders.
        env_.set("XDG_CONFIG_HOME", dir_.file("config")).set("XDG_DATA_HOME", dir_.file("data"));
        fs::create_directories(dir_.file("data"));
        fs::create_directories(bin());
        settings_.program_folder = bin();
        settings_.settings_file = dir_.file("data/Lumic.ini");
        settings_.autostart_entry = dir_.file("config/autostart/Lumic_Qorvex.desktop");
    }
    // A panel folder without the monitoring window's program: every start of it is reported.
    std::string bin() const { return dir_.file("bin"); }

    TempDir dir_;
    ScopedEnv env_;
    ui::PanelSettings settings_;
    // A single argument, so that own_.front() is the whole list in the expected messages, and one
    // with a space, to show that it travels as one word.
    const std::vector<std::string> own_{"/CPainel x.ini"};
};

TEST_F(TrayMenuTest, IconShowsInTheTrayWithItsHintAndTheMenuOfThePanel) {
    ui::TfrTrayMenu form(settings_, own_, false);
    // Inactive until the event loop runs the start timer.
    EXPECT_FALSE(form.RxTrayIcon1().isVisible());
    // qWaitFor runs the event loop, which lets the start timer fire. An assertion, since the
    // checks below need the icon on the desktop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.RxTrayIcon1().isVisible(); }, 5000));
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    // Only an icon the tray host took in has a place on the screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.RxTrayIcon1().geometry().isEmpty(); }, 5000));
    EXPECT_FALSE(form.RxTrayIcon1().icon().isNull());
    EXPECT_EQ(form.RxTrayIcon1().toolTip(), "Tratador de Arquivos, Painel de Monitoração");
    EXPECT_EQ(form.RxTrayIcon1().contextMenu(), &form.popMenuTray());

    // Flattens a menu into one list, so that a single comparison covers order, separators, names
    // and labels. A submenu appears through its action, which must therefore bear the same name as
    // the QMenu looked up below.
    const auto items = [](const QMenu& menu) {
        QStringList out;
        for (const QAction* a : menu.actions()) {
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "=" + a->text());
        }
        return out;
    };
    // The comparison is exact: the blank at the end of the mnEsconder label belongs to it.
    EXPECT_EQ(items(form.popMenuTray()),
              (QStringList{"mnRestaurar=Mostrar Painel de monitoração",
                           "mnEsconder=Fechar Painel de monitoração ", "-",
                           "mnConfigurar=Configurar...", "-", "mnSobre=Sobre...", "-",
                           "mnEncerrar=Finalizar Painel de monitoração..."}));
    auto* configurar = form.popMenuTray().findChild<QMenu*>("mnConfigurar");
    ASSERT_NE(configurar, nullptr);
    EXPECT_EQ(items(*configurar),
              (QStringList{"mnCfgPainelMon=Painel de monitoração...", "mnCfgTrat=Tratador..."}));
}

TEST_F(TrayMenuTest, AboutShowsTheVersionsOfTheRunningPanelAndOfTheMonitoringProgram) {
    // The build's own folder: the versions are read from the real programs there.
    settings_.program_folder = QORVEX_BIN_DIR;
    const bool orbel = fs::exists(fs::path(QORVEX_BIN_DIR) / "orbel");
    ui::TfrTrayMenu form(settings_, own_, false);
    auto* sobre = form.popMenuTray().findChild<QMenu*>("mnSobre");
    ASSERT_NE(sobre, nullptr);
    auto* lumic = sobre->findChild<QAction*>("mnLumicSobre");
    auto* orbel_item = sobre->findChild<QAction*>("mnOrbelSobre");
    ASSERT_TRUE(lumic && orbel_item);
    // Until the submenu is about to open, the label holds only a placeholder; the real versions
    // are filled in on aboutToShow.
    EXPECT_EQ(lumic->text(), "Lumic - Vrs.1.0.0.0");
    // Stands for the operator opening the submenu, without putting a popup on the screen.
    emit sobre->aboutToShow();
    const QString version = QString::fromStdString(platform::program_version());
    EXPECT_EQ(lumic->text(), "Lumic - Vrs." + version);
    // Without the monitoring program beside the panel there is no version to read.
    EXPECT_EQ(orbel_item->text(), "Orbel - Vrs." + (orbel ? version : QStringLiteral("0.0.0.0")));
}

TEST_F(TrayMenuTest, EachWayToOpenOrCloseTheMonitoringWindowStartsItWithItsWordAndOurArguments) {
    struct Case {
        const char* what;
        std::function<void(ui::TfrTrayMenu&)> act;
        const char* mode;
    };
    // Returns an action that looks the item up in the form it is handed, because each case below
    // makes a new form and an item found earlier would belong to a destroyed one.
    const auto item = [](const char* name) {
        return [name](ui::TfrTrayMenu& form) {
            form.popMenuTray().findChild<QAction*>(name)->trigger();
        };
    };
    const std::vector<Case> cases{
        {"mnRestaurar", item("mnRestaurar"), "/show"},
        {"mnEsconder", item("mnEsconder"), "/stop"},
        {"double click",
         [](ui::TfrTrayMenu& form) {
             // Both signals go out with no return to the event loop between them, so the second
             // arrives while the menu of the first is still pending.
             emit form.RxTrayIcon1().activated(QSystemTrayIcon::Trigger);
             emit form.RxTrayIcon1().activated(QSystemTrayIcon::DoubleClick);
         },
         "/show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TfrTrayMenu form(settings_, own_, false);
        QSignalSpy menu_shown(&form.popMenuTray(), &QMenu::aboutToShow);
        // In place before the act, as the warning may open during it. The missing program makes
        // the warning the proof of the start: its text shows which words were used.
        ModalScript script({click("btFechar")});
        c.act(form);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.finished(); }, 5000));
        // One message exactly: a start by the single click as well would add a second one.
        EXPECT_EQ(script.messages(), QStringList{start_failed(bin(), c.mode, own_.front())});
        // The double click took the place of the single click's menu, which would have caught
        // the second click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // This zero means something only after the wait above, which outlasts the double click
        // interval by 100 ms: a menu that was merely late would have opened by then.
        EXPECT_EQ(menu_shown.count(), 0);
    }
}

TEST_F(TrayMenuTest, MenuOpensAndClosesTheRealMonitoringWindow) {
    if (!fs::exists(fs::path(QORVEX_BIN_DIR) / "orbel")) {
        GTEST_SKIP() << "orbel is not built in " QORVEX_BIN_DIR;
    }
    settings_.program_folder = QORVEX_BIN_DIR;
    // The monitoring window finds its settings file and its status root (one window runs per
    // root) only through the arguments passed on.
    const std::string ini = dir_.file("Painel x.ini");
    // Read afresh from the file at each call. Empty means that no window has written yet, 65535
    // that it has closed, and another value that it is open; hence the two conditions in the wait
    // for the opening.
    const auto handle = [&] { return f_LerIni(ini, "JanelaLumic", "Handle", ""); };
    ui::TfrTrayMenu form(settings_, {"/C" + ini, "/F" + dir_.file("Raiz.fms")}, false);
    form.popMenuTray().findChild<QAction*>("mnRestaurar")->trigger();
    // Not an assertion: if the wait runs out, the closing item below must still be triggered, or a
    // started window could outlive the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handle().empty() && handle() != "65535"; }, 20000))
        << handle();
    form.popMenuTray().findChild<QAction*>("mnEsconder")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return handle() == "65535"; }, 20000)) << handle();
}

TEST_F(TrayMenuTest, SingleClickOpensTheMenuAndStartsNothing) {
    ui::TfrTrayMenu form(settings_, own_, false);
    ModalScript none({});
    emit form.RxTrayIcon1().activated(QSystemTrayIcon::Trigger);
    // The menu does not have to be there at once: a single click waits to see whether a second one
    // follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.popMenuTray().isVisible(); }, 5000));
    form.popMenuTray().hide();
    EXPECT_TRUE(none.messages().isEmpty());
}

TEST_F(TrayMenuTest, ShowAtStartComesFromTheSettingsOrTheShowSwitch) {
    struct Case {
        bool setting;
        bool show_switch;
    };
    // Each source is tried on its own, next to the case with neither, so one cannot hide the
    // failure of the other.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        // The trace reads as two digits, setting first: "10" is the setting alone, "01" the switch
        // alone.
        SCOPED_TRACE(std::to_string(c.setting) + std::to_string(c.show_switch));
        // Set before the form is constructed below, since the form receives the settings there.
        settings_.show_at_start = c.setting;
        const bool shows = c.setting || c.show_switch;
        ModalScript script(shows ? std::vector<ModalStep>{click("btFechar")}
                                 : std::vector<ModalStep>{});
        ui::TfrTrayMenu form(settings_, own_, c.show_switch);
        // The visible icon tells that the start timer has run; the short wait after it gives a
        // warning time to appear, without which the empty list of the first case would prove
        // nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.RxTrayIcon1().isVisible(); }, 5000));
        QTest::qWait(300);
        EXPECT_EQ(script.messages(),
                  shows ? QStringList{start_failed(bin(), "/show", own_.front())} : QStringList{});
    }
}

TEST_F(TrayMenuTest, FinishingAsksOnceEndsOnceAndClosesTheMonitoringWindow) {
    ui::TfrTrayMenu form(settings_, own_, false);
    QSignalSpy ended(&form, &ui::TfrTrayMenu::finalizou);
    QAction* encerrar = form.popMenuTray().findChild<QAction*>("mnEncerrar");
    {
        // The block ends this script before the next one is made, so each answers only its own
        // windows.
        ModalScript script({click("btNao")});
        encerrar->trigger();
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(script.titles(), QStringList{"Atenção"});
        EXPECT_EQ(script.messages(),
                  QStringList{"Deseja Finalizar Painel de Monitoração do Tratador de Arquivos?"});
    }
    // Answering no must leave the panel as it was: not marked as ended and with no signal sent, so
    // that the item can ask again below.
    EXPECT_FALSE(form.v_Finalizou());
    EXPECT_EQ(ended.count(), 0);
    {
        // Two windows this time: the question, then the warning that the monitoring program could
        // not be started with /stop. The warning is therefore message 1; value(1) yields an empty
        // text instead of failing hard if it did not come.
        ModalScript script({click("btSim"), click("btFechar")});
        encerrar->trigger();
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(script.messages().value(1), start_failed(bin(), "/stop", own_.front()));
    }
    // The failed start does not hold the panel back: it still ends, and signals it once.
    EXPECT_EQ(ended.count(), 1);
    {
        // The second time: no question, no start, no second end.
        ModalScript script({});
        encerrar->trigger();
        // The menu item and the direct call are both tried, since either may come after the panel
        // has ended.
        form.p_Finaliza(false);
        QTest::qWait(200);
        EXPECT_TRUE(script.titles().isEmpty());
    }
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(TrayMenuTest, EndingUnaskedOpensNoWindowEvenWhenTheMonitoringWindowCannotStart) {
    // The session or a signal is ending the panel: nobody is there to answer a warning.
    ModalScript none({});
    {
        ui::TfrTrayMenu form(settings_, own_, false);
        // This path too has no monitoring program to start, as in the test above, but with false
        // neither the question nor the warning may open.
        form.p_Finaliza(false);
        EXPECT_TRUE(form.v_Finalizou());
    }
    { ui::TfrTrayMenu destroyed(settings_, own_, false); }
    // Gives a queued window time to show up. The script was made outside both blocks, so it also
    // covers what the destructors do, including that of a form nobody had ended.
    QTest::qWait(200);
    EXPECT_TRUE(none.titles().isEmpty()) << none.messages().join(u'|').toStdString();
}

TEST_F(TrayMenuTest, ConfigurationItemStartsTheAgentsConfigurationWithNoOwnerWindow) {
    // Nothing exists at this path, so the start fails with 2 and the warning shows the command.
    // Here the words are joined without quotes, unlike those of the monitoring window, and the
    // panel's own arguments are not added.
    settings_.agent_program = bin() + "/qorvex";
    settings_.agent_config_argument = "/c";
    ui::TfrTrayMenu form(settings_, own_, false);
    ModalScript script({[](QWidget* modal) {
        EXPECT_EQ(modal->parentWidget(), nullptr);
        // click() only makes a step; as this step is written by hand, it has to call it with the
        // window.
        click("btFechar")(modal);
    }});
    form.popMenuTray().findChild<QAction*>("mnCfgTrat")->trigger();
    // No wait is needed: the warning opens and closes within trigger().
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.messages(), QStringList{QString::fromStdString("2 - Erro na chamada de [" +
                                                                    bin() + "/qorvex /c]")});
}

TEST_F(TrayMenuTest, OptionsItemWritesAndRemovesTheLogonEntryThatStartsThisPanel) {
    ui::TfrTrayMenu form(settings_, own_, false);
    QAction* options = form.popMenuTray().findChild<QAction*>("mnCfgPainelMon");
    // On comes first, so that the second round has an entry to remove; the temporary folder starts
    // without one.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        ModalScript script({[on](QWidget* modal) {
            child<QCheckBox>(*modal, "ckCarregaNoLogon")->setChecked(on);
            click("btOk")(modal);
        }});
        options->trigger();
        EXPECT_TRUE(script.finished());
        // Can be read at once, because trigger() returns only after the window has been answered
        // with btOk.
        EXPECT_EQ(fs::exists(settings_.autostart_entry), on);
    }
    // Checked again: the entry starts the panel of this folder with the panel's own arguments.
    ModalScript script({[](QWidget* modal) {
        child<QCheckBox>(*modal, "ckCarregaNoLogon")->setChecked(true);
        click("btOk")(modal);
    }});
    options->trigger();
    const std::string entry = read_text(settings_.autostart_entry);
    // The newline in front keeps a key that merely ends in Exec= from matching, such as TryExec=.
    const std::size_t exec = entry.find("\nExec=");
    ASSERT_NE(exec, std::string::npos) << entry;
    // The match is 6 characters long and starts at a newline, so the value begins at exec + 6 and
    // its end is sought from exec + 1. With exec at 20 and the next newline at 50, the value
    // starts at 26 and is 24 long. Two words must come out, although the argument contains a
    // space.
    EXPECT_EQ(exec_words(entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6)),
              (std::vector<std::string>{bin() + "/lumic", own_.front()}));
}

} // namespace
} // namespace qorvex::test
