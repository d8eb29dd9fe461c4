#include "ui/lumic/lumic_program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QThread>
#include <iostream>

#include "platform/program_identity.h"
#include "shared/activity.h"
#include "ui/common/modal_msg.h"
#include "ui/lumic/orbel_command.h"
#include "ui/lumic/tray_menu.h"
#include "ui/panels/panel_actions.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::ui {
namespace {

constexpr int kIntervaloBandejaMs = 100;

bool f_AguardaBandeja() {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (elapsed.hasExpired(kEsperaBandeja.count())) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, kIntervaloBandejaMs);
        QThread::msleep(kIntervaloBandejaMs);
    }
    return true;
}

// Told on standard error for whoever started the panel from a terminal or a session script, and
// in the message window for the operator at the desktop.
int f_Encerra(const QString& texto) {
    std::cerr << platform::program_path() << ": " << texto.toStdString() << '\n' << std::flush;
    p_MostraMensagem(texto, true, QString::fromUtf8(kTituloLumic), 322, Qt::AlignCenter);
    return 1;
}

} // namespace

int f_ExecutaLumic(const std::vector<std::string>& arguments) {
    // The panel lives on without windows; closing a message window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    PanelSettings settings =
        resolve_panel_settings(arguments, activity_settings(), platform::program_folder());
    if (const std::string error = create_panel_data_folder(settings); !error.empty()) {
        return f_Encerra(QString::fromStdString(error));
    }
    if (f_PedeStop(arguments)) {
        const std::vector<std::string> words =
            f_ComandoOrbel(settings.program_folder, OrbelMode::forward, arguments);
        p_ExecutaComando(nullptr, words, f_ComandoMostrado(words));
        return 0;
    }
    // Without a tray the icon would be invisible and the panel could only be ended by a signal.
    if (!f_AguardaBandeja()) {
        return f_Encerra(QStringLiteral(
            "A área de trabalho não tem bandeja do sistema (área de notificação) para o ícone "
            "do painel de monitoração; o painel foi encerrado."));
    }
    TfrTrayMenu form(std::move(settings), arguments, f_PedeShow(arguments));
    QObject::connect(&form, &TfrTrayMenu::finalizou, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The session ending: the panel lets it end and closes the monitoring window without asking.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.p_Finaliza(false); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &form,
                     [&form] { form.p_Finaliza(false); });
    return QApplication::exec();
}

} // namespace qorvex::ui
