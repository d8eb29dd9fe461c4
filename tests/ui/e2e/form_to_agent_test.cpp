// End to end: a task created only through the task list's "Novo" and the task form, then run by
// the real qorvex program, moves a file through quorvaneld and through the FTP test server.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "demo_agents.h"
#include "ftp_servers.h"
#include "server_fixture.h"
#include "service_agent.h"
#include "support/eventually.h"
#include "support/file_text.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "ui/config/radio_group.h"
#include "ui/config/task_list_frame.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// What the operator does in the task form, control by control.
class FormDriver {
public:
    explicit FormDriver(QWidget* form) : form_(form) {}

    // Searches by class and object name through all levels below the form, or below the container
    // named by inside. The container is needed where one name serves several frames: both
    // frPerExecEnvio and frPerExecFtpEnv are searched for a cbPerExec, and a search from the form
    // would return whichever is found first.
    template <typename W>
    W* find(const char* name, const char* inside = nullptr) const {
        const QWidget* where =
            inside != nullptr ? form_->findChild<QWidget*>(QString::fromLatin1(inside)) : form_;
        EXPECT_NE(where, nullptr) << inside;
        W* w = where != nullptr ? where->findChild<W*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void type(const char* edit, const std::string& text, const char* inside = nullptr) const {
        auto* e = find<QLineEdit>(edit, inside);
        e->setText(QString::fromStdString(text));
        // setText() alone does not emit editingFinished; Qt sends that when the operator leaves
        // the field or presses Enter. It is emitted by hand so that whatever listens to it runs
        // here too.
        emit e->editingFinished();
    }
    void choose(const char* group, int index) const {
        // click() rather than setChecked(), so that the clicked signals go out as they do for a
        // real mouse press.
        find<ui::RadioGroup>(group)->button(index)->click();
    }
    void pick(const char* combo, int index, const char* inside = nullptr) const {
        // Qt emits currentIndexChanged only when the index really changes, so picking the entry
        // already shown sets off nothing.
        find<QComboBox>(combo, inside)->setCurrentIndex(index);
    }
    void check(const char* box, bool on) const {
        auto* b = find<QCheckBox>(box);
        // click() toggles, so the box is clicked only when its state differs from the one wanted;
        // a second check() with the same value leaves it alone.
        if (b->isChecked() != on) {
            b->click();
        }
    }
    void press(const char* button) const { find<QPushButton>(button)->click(); }

private:
    // Not owned. The driver lives only for the script step that receives the form.
    QWidget* form_;
};

// Creates the task through "Novo", answering the form with fill() and "OK".
void new_task(agent::AgentConfig& config, const QString& name,
              const std::function<void(const FormDriver&)>& fill) {
    int view_mode = 3;
    ui::TfrListaDeTarefasCfg list(config, view_mode);
    // Must exist before the click below, because the windows it answers open inside that click.
    // The first step types the task's name and confirms it, the second gets the form itself.
    ModalScript script({type_and_click("", name, ""), [&](QWidget* form) {
                            const FormDriver driver(form);
                            fill(driver);
                            driver.press("btOk");
                        }});
    list.findChild<QToolButton*>(QStringLiteral("btNovo"))->click();
    // Read with no wait after the click: a name question or a form that never opened leaves a step
    // over and fails here.
    EXPECT_TRUE(script.finished());
}

std::string unique(const std::string& stem) {
    // The process id keeps test processes that use the same servers apart: in process 4242,
    // "formulario" becomes "formulario-4242".
    return stem + "-" + std::to_string(getpid());
}

TEST(FormToAgent, NetworkUploadTaskSendsAFileToItsRecipient) {
    TempDir dir;
    Shared& server = shared();
    // Only built here and started further down, once the task file and the file to send are in
    // place. It is declared after dir, so it is destroyed before the folder it works in.
    agent::test::ServiceAgent agent(
        dir.file("ana"), client_config(server.work, "ana", server.server->port(), server.cert),
        "ana", {1});
    const std::string outbox = dir.file("saida");
    const std::string sent = dir.file("enviados");
    fs::create_directories(outbox);
    fs::create_directories(sent);
    // The form writes into the agent's own data folder, which is how the agent finds the task
    // later. The slash is added because the path comes without one.
    agent::AgentConfig config(agent.data().string() + "/");
    config.p_CarregaConfiguracaoGenerica();
    new_task(config, QStringLiteral("ENVIO"), [&](const FormDriver& form) {
        form.choose("rgExecutarTxQuorvanel", 0);
        form.choose("rgVincTxQuorvanel", 1);
        form.pick("cbPerExec", 0, "frPerExecEnvio");
        form.type("edUsuarioDestinoUpload", "BETA");
        form.type("edDiretorioSaida", outbox);
        form.type("edRefArq", "*.txt");
        form.pick("cbUsarSubpastaTarefaUp", 2);
        // The move is what the test watches for: the file turning up in the sent folder tells that
        // the agent has dealt with it.
        form.pick("cbAposOp", agent::auMove, "CfgMovAposOpDepoisTxQrv");
        form.type("edPastaDestAposOp", sent, "CfgMovAposOpDepoisTxQrv");
    });
    // Stops here if the form saved nothing, rather than letting the agent run for a minute without
    // a task.
    ASSERT_TRUE(fs::exists(config.task_file("ENVIO")));

    const std::string name = unique("formulario") + ".txt";
    write_text(dir.file(name), "enviado pela tarefa do formulário\n");
    // Written elsewhere and then renamed, so the outbox receives the whole file in one step. Both
    // folders lie in the same temporary folder, which keeps the rename within one file system.
    fs::rename(dir.file(name), outbox + "/" + name);
    ASSERT_TRUE(agent.start());
    // An expectation, not an assertion, so that the look at the server's side below still runs and
    // reports when the move did not happen.
    EXPECT_TRUE(eventually([&] { return fs::exists(sent + "/" + name); }, std::chrono::seconds(60)))
        << agent.events(1) << agent.errors();
    // The server is shared, so only entries with this test's own name count. Exactly one must
    // wait: a file sent twice fails as well as one not sent.
    const auto waiting = waiting_for_beta(name);
    ASSERT_EQ(waiting.size(), 1U) << agent.errors() << server.server->log();
    EXPECT_EQ(waiting.front().second, name);
}

TEST(FormToAgent, FtpUploadTaskSendsAFileToTheServer) {
    TempDir dir;
    Shared& server = shared();
    agent::test::ServiceAgent agent(
        dir.file("ana"), client_config(server.work, "ana", server.server->port(), server.cert),
        "ana", {7});
    FtpServers& ftp = FtpServers::get();
    const int port = ftp.ftp_port();
    const std::string remote = unique("formulario");
    // The folder is made on the server's side first; the form is given only its name relative to
    // the FTP home.
    fs::create_directories(ftp.home() / remote);
    const std::string origin = dir.file("origem");
    const std::string sent = dir.file("enviados");
    fs::create_directories(origin);
    fs::create_directories(sent);
    agent::AgentConfig config(agent.data().string() + "/");
    config.p_CarregaConfiguracaoGenerica();
    new_task(config, QStringLiteral("ENVIO_FTP"), [&](const FormDriver& form) {
        form.choose("rgExecUploadFtp", 0);
        form.choose("rgVincTxQuorvanel", 1);
        form.pick("cbPerExec", 0, "frPerExecFtpEnv");
        form.choose("rgVincRxQuorvanel", 1);
        form.type("edDirOrigemFtpNaoVinc", origin);
        form.type("edRefArqUpFtp", "*.*");
        form.type("edDiretorioInicialUploadFtp", remote);
        form.check("ckGerarJcl", false);
        form.pick("cbAposOp", agent::auMove, "CfgMovAposOpUploadFtp");
        form.type("edPastaDestAposOp", sent, "CfgMovAposOpUploadFtp");
        form.choose("rgQualConfigFtp", 1);
        form.pick("cbProtocolo", agent::pFTP);
        form.type("edServidorFtpMainframe", "127.0.0.1");
        // The port is known only at run time, from the test server, so the form cannot be left at
        // a fixed value.
        form.type("edFtpPort", std::to_string(port));
        form.type("edUserNameFtpMainframe", "ana");
        form.type("edPasswordFtpMainframe", "senha123");
        form.check("ckModoPasv", true);
    });
    ASSERT_TRUE(fs::exists(config.task_file("ENVIO_FTP")));

    // A fixed name is enough here, because the remote folder already carries the process id.
    write_text(dir.file("lote.txt"), "lote do formulário\n");
    fs::rename(dir.file("lote.txt"), origin + "/lote.txt");
    ASSERT_TRUE(agent.start());
    EXPECT_TRUE(
        eventually([&] { return fs::exists(sent + "/lote.txt"); }, std::chrono::seconds(60)))
        << agent.events(7) << agent.errors();
    // Needs no wait of its own: the source file is moved after the upload, so once it is in the
    // sent folder the remote copy must be complete.
    EXPECT_EQ(read_text((ftp.home() / remote / "lote.txt").string()), "lote do formulário\n");
}

} // namespace
} // namespace qorvex::test
