#include "orbel_screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <filesystem>

#include "platform/program_identity.h"
#include "platform/tick.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/service_control.h"
#include "ui/orbel/main_window.h"
#include "ui/orbel/session_window.h"
#include "ui/panels/cfg_pc_dialog.h"
#include "ui/panels/opcoes_config_dialog.h"

namespace qorvex::test {
namespace {

// The services as an installed, running agent would show them.
class RunningServices final : public ServiceControl {
public:
    // The name is ignored, so the agent's service and its monitor both come back as running.
    ServiceStatus query(const std::string&) override { return {kServiceRunning, {}, false}; }
    ServiceRequest start(const std::string&) override { return {true, {}, false}; }
    ServiceRequest stop(const std::string&) override { return {true, {}, false}; }
};

// A host without systemd as process 1: systemctl answers in its own words.
class NoServiceManager final : public ServiceControl {
public:
    // The text is in English, as systemctl gives it, so the picture shows how the panel words this
    // state for its own users.
    ServiceStatus query(const std::string&) override {
        return {kServiceManagerUnavailable,
                "System has not been booted with systemd as init system (PID 1). Can't operate.",
                false};
    }
    ServiceRequest start(const std::string&) override { return {false, "no", false}; }
    ServiceRequest stop(const std::string&) override { return {false, "no", false}; }
};

// A refresh and the service manager's answer to it, which comes from another thread.
void refresh(ui::TfrTratadorPainelControle& window) {
    window.p_AtualizaTela();
    while (window.f_ConsultaEmCurso()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // One more round handles what the answer itself queued, such as repaints, before a picture is
    // taken.
    QApplication::processEvents();
}

// Creates one session as the window expects to find it: a folder named after the session with
// ".tty", holding Status.ini for caption and lamp and 1.tty for the message lines.
void write_session(const std::string& root, const std::string& name, const std::string& caption,
                   int signal, const std::vector<std::string>& lines) {
    const std::string folder = root + "/" + name + ".tty";
    std::filesystem::create_directories(folder);
    ini_update(folder + "/Status.ini", [&](IniDocument& doc) {
        doc.set("Status", "Caption", caption);
        doc.set("Status", "Sinalizacao", std::to_string(signal));
        doc.set("Status", "StatusBar", "07:00:12: Próxima execução às 07:02:12 (Faltam 00:02:00)");
        // A session marked "Não" is dropped from the window together with its lamp.
        doc.set("Status", "Ativo", "Sim");
    });
    for (const std::string& line : lines) {
        f_GravaLinha(folder + "/1.tty", line);
    }
}

} // namespace

// data must end with "/", as names are appended to it directly. The widgets passed to save are
// destroyed by the time this function returns, so the callback must finish with each one during
// its call.
void save_orbel_screens(const std::string& data,
                        const std::function<void(QWidget*, const QString&)>& save) {
    const std::string root = data + "Qorvex.fms";
    std::filesystem::create_directories(root);
    // The agent counts as alive only while this tick is recent, so it is taken now, shortly before
    // the window is refreshed.
    f_GravaIni(root + "/Monitor.ini", "Monitor", "GetTickCount",
               std::to_string(platform::tick32()));
    // The name in brackets is the line's task, empty for the session itself. These lines name two
    // tasks, which is what makes the joined and per-task views differ.
    write_session(root, "TrEntrad", "RECEBIMENTO de arquivos do Quorvanel, conforme Tarefas", 2,
                  {"15/12/2026 07:00:01 : [] Início da sessão",
                   "15/12/2026 07:00:02 : [BANCO_RETORNO] Recebido RET20261215.TXT (12.480 bytes)",
                   "15/12/2026 07:00:03 : [FOLHA_PAGAMENTO] Nenhum arquivo a receber"});
    write_session(root, "TrUplEsp",
                  "ENVIO de arquivos para Quorvanel (e ou recepção de FTP), conforme Tarefas", 0,
                  {"15/12/2026 06:58:10 : [NOTAS_FISCAIS] Enviado NF000123.XML",
                   "15/12/2026 06:58:11 : [NOTAS_FISCAIS] Movido para Enviados/NF000123.XML"});
    write_session(root, "TrComand", "Processa arquivos de COMANDOS", 1,
                  {"15/12/2026 06:59:00 : [COMANDOS_NOITE] Executando comandos.cmd"});

    ActivitySettings activity;
    activity.data_folder = data;
    activity.run_control_file = data + "RunSrvc.ini";
    const ui::PanelSettings settings =
        ui::resolve_panel_settings({}, activity, platform::program_folder());
    RunningServices services;
    ui::TfrTratadorPainelControle window(settings, services, {});
    window.show();
    // The session windows are created from the folders during the refresh, so the lookups by name
    // below depend on it.
    refresh(window);
    // The session with several tasks in front, where the two modes differ most.
    window.findChild<ui::TfrmMsgTratador*>(QStringLiteral("TrEntrad"))->raise();
    auto* aggregate = window.findChild<QCheckBox*>(QStringLiteral("ckDetalhesJuntos"));
    aggregate->setChecked(true);
    refresh(window);
    save(&window, QStringLiteral("orbel-sessoes-agregadas"));
    aggregate->setChecked(false);
    refresh(window);
    save(&window, QStringLiteral("orbel-sessoes-por-tarefa"));

    auto* floating = window.findChild<ui::TfrmMsgTratador*>(QStringLiteral("TrComand"));
    // Floating turns the docked session into a window of its own, so the resize applies to it
    // alone. It is then saved separately, followed by the main window without it.
    floating->setFloating(true);
    floating->resize(640, 360);
    save(floating, QStringLiteral("orbel-sessao-flutuante"));
    save(&window, QStringLiteral("orbel-com-sessao-flutuante"));

    // The agent dead on a host without a service manager: its last pieces shown as such, and the
    // service panel saying in Portuguese what there is to do.
    floating->setFloating(false); // a floating session would be taken for one of its own
    // A tick of 1 lies far behind the current counter, so the agent is taken to have stopped
    // signalling. It is written before the second window opens, so that window never sees it
    // alive.
    f_GravaIni(root + "/Monitor.ini", "Monitor", "GetTickCount", "1");
    NoServiceManager none;
    ui::TfrTratadorPainelControle dead(settings, none, {});
    dead.show();
    refresh(dead);
    save(&dead, QStringLiteral("orbel-sem-gerenciador-de-servicos"));

    // Both dialogs are built directly from sample values and not run modally, so no button has to
    // be pressed to get past them.
    ui::TfrCfgPC options({true, false, true}, true);
    save(&options, QStringLiteral("orbel-configuracao-painel"));
    ui::TfrOpcoesConfig chooser({QStringLiteral("Matriz"), QStringLiteral("Filial")}, 1);
    save(&chooser, QStringLiteral("orbel-escolha-configuracao"));
}

} // namespace qorvex::test
