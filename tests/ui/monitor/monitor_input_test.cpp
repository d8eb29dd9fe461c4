// What the monitoring window does with status roots it cannot fully read: it keeps running, says
// in status panel 2 what it could not read, and never reads or writes outside the root.
#include <QCheckBox>
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "monitor_support.h"
#include "platform/tick.h"
#include "shared/ini.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/scripted_systemctl.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// Builds a status root inside a temporary folder, opens a monitoring window on it and judges the
// result by panel texts and session windows after a refresh. The tests change files on disk
// between refreshes of the same window, so a refresh has to follow each change before anything is
// checked. The service control goes through a scripted systemctl named in the environment.
class MonitorInput : public ::testing::Test {
protected:
    MonitorInput() {
        env_.set("QORVEX_SYSTEMCTL", systemctl_.program());
        fs::create_directories(root());
        // A current tick makes the agent count as alive; an old or missing one would put "..." in
        // panel 1.
        f_GravaIni(root() + "/Monitor.ini", "Monitor", "GetTickCount",
                   std::to_string(platform::tick32()));
    }
    // Ends with a slash, so file names are appended directly; root() has none and its callers add
    // one.
    std::string data() const { return dir_.file("data") + "/"; }
    std::string root() const { return data() + "Qorvex.fms"; }
    // The folder is given with its ".tty" ending, while session_window() looks it up without:
    // "Bom.tty" is found as "Bom".
    void session(const std::string& folder, const std::string& status_text) {
        fs::create_directories(root() + "/" + folder);
        write_text(root() + "/" + folder + "/Status.ini", status_text);
    }

    // Members are destroyed in reverse order, so the folder outlives everything declared after it,
    // and the scripted program outlives the environment entry that names it.
    TempDir dir_;
    ScriptedSystemctl systemctl_;
    ScopedEnv env_;
    SystemdServiceControl services_;
};

TEST_F(MonitorInput, UnreadableStatusFilesAreNamedAndTheOtherSessionsGoOn) {
    struct Case {
        std::string folder;
        std::string status;
        std::string said; // in panel 2
    };
    // The length is explicit because the text starts with a zero byte, at which the plain
    // constructor would stop and give an empty string. The 11 covers the ten written bytes and the
    // literal's own terminator.
    const std::string junk("\x00\x01\xff\xfe[\x00]=\x7f\x80", 11);
    const std::vector<Case> cases = {
        {"Lixo.tty", junk, "Lixo.tty/Status.ini sem a seção [Status]"},
        {"Sinal.tty", "[Status]\nSinalizacao=dois\nCaption=Sinal\n",
         "\"dois\" não é um número válido em " + root() + "/Sinal.tty/Status.ini"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's folder, whose message could otherwise reach this panel.
        // Monitor.ini goes with it and is written again.
        fs::remove_all(root());
        fs::create_directories(root());
        f_GravaIni(root() + "/Monitor.ini", "Monitor", "GetTickCount",
                   std::to_string(platform::tick32()));
        session("Bom.tty", "[Status]\nCaption=Boa sessão\nSinalizacao=0\nAtivo=Sim\n");
        session(c.folder, c.status);
        auto window = monitor_window(data(), root(), data() + "RunSrvc.ini", services_);
        refresh(*window);
        EXPECT_NE(panel(*window, 2).toStdString().find(c.said), std::string::npos)
            << panel(*window, 2).toStdString();
        EXPECT_TRUE(panel(*window, 2).startsWith(u'(')) << c.folder;
        ASSERT_NE(session_window(*window, QStringLiteral("Bom")), nullptr) << c.folder;
        EXPECT_EQ(session_window(*window, QStringLiteral("Bom"))->windowTitle(), "Boa sessão");
    }
}

TEST_F(MonitorInput, HostileSessionNamesStayNamesAndAMissingRootIsSaid) {
    // Without a slash this is still one valid folder name, despite the quotes, shell and format
    // characters, line break and a byte that is not UTF-8.
    const std::string hostile = "a'b\"c;$(touch x)%s\n\xff";
    session(hostile + ".tty", "[Status]\nCaption=Hostil\n");
    // Named like the main window itself: refused, not taken for a session.
    session("TfrTratadorPainelControle.tty", "[Status]\nCaption=Intrusa\n");
    auto window = monitor_window(data(), root(), data() + "RunSrvc.ini", services_);
    refresh(*window);
    // The conversion replaces the invalid byte, so the lookup matches only if the window decoded
    // the folder name the same way.
    auto* janela = session_window(*window, QString::fromStdString(hostile));
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->windowTitle(), "Hostil");
    EXPECT_EQ(session_window(*window, QStringLiteral("TfrTratadorPainelControle")), nullptr);
    // Equality, not a search: the odd but accepted name must add no message of its own.
    EXPECT_EQ(panel(*window, 2),
              "Nao permitido Form de sessão com este nome! (TfrTratadorPainelControle)");
    // A shell given the name would run "touch x", so both the temporary and the working folder are
    // checked.
    EXPECT_FALSE(fs::exists(dir_.file("x")));
    EXPECT_FALSE(fs::exists("x"));

    fs::remove_all(root());
    refresh(*window);
    EXPECT_TRUE(
        panel(*window, 2)
            .startsWith(QStringLiteral("(Não conseguiu ler ") + QString::fromStdString(root())))
        << panel(*window, 2).toStdString();
    EXPECT_EQ(panel(*window, 1), "...");
    // The sessions already shown stay until switched off.
    EXPECT_NE(session_window(*window, QString::fromStdString(hostile)), nullptr);
}

TEST_F(MonitorInput, AggregateBoxRereadsEverySessionInTheOtherMode) {
    session("TrEntrad.tty", "[Status]\nCaption=Recebimento\nSinalizacao=0\n");
    write_text(root() + "/TrEntrad.tty/1.tty",
               "15/12/2026 07:00:02 : [BANCO_RETORNO] Recebido RET.TXT\r\n");
    auto window = monitor_window(data(), root(), data() + "RunSrvc.ini", services_);
    auto* aggregate = child<QCheckBox>(*window, "ckDetalhesJuntos");
    ASSERT_FALSE(aggregate->isChecked()); // "EventosTarefasJuntos" defaults to "Não"
    refresh(*window);
    auto* janela = session_window(*window, QStringLiteral("TrEntrad"));
    ASSERT_NE(janela, nullptr);
    int page = 0;
    EXPECT_TRUE(janela->f_IndTsTarefa(QStringLiteral("BANCO_RETORNO"), page));

    aggregate->setChecked(true);
    refresh(*window);
    // The event file has not changed since the first refresh, so the task's page can only go if
    // the events are read again.
    EXPECT_FALSE(janela->f_IndTsTarefa(QStringLiteral("BANCO_RETORNO"), page));
    // The window is destroyed before the setting is read, so the check holds whether it is saved
    // at the click or on closing.
    window.reset();
    EXPECT_EQ(f_LerIni(data() + "Lumic.ini", "Janelas", "EventosTarefasJuntos", ""), "Sim");
}

} // namespace
} // namespace qorvex::test
