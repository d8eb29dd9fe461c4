/*
 * Runs the tray icon and its menu, and turns clicks and menu choices into commands for the
 * monitoring program. The constructor wires everything but leaves the icon hidden; a one-shot
 * timer then calls p_Iniciar once events are being processed. Showing and closing the panel both
 * go through p_ChamaOrbel. All ways of ending meet in p_Finaliza, which hides the icon, asks the
 * monitoring program to stop and emits finalizou, on which the owner is expected to quit.
 */
#include "ui/lumic/tray_menu.h"

#include <QApplication>
#include <QCursor>
#include <iostream>

#include "shared/processes.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"
#include "ui/lumic/orbel_command.h"
#include "ui/lumic/tray_icon.h"
#include "ui/panels/panel_actions.h"

namespace qorvex::ui {
namespace {

// The menu owns the action, so callers may keep the pointer for as long as the menu lives.
QAction* f_Item(QMenu& menu, const char* name, const char* caption) {
    QAction* action = menu.addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TfrTrayMenu::TfrTrayMenu(PanelSettings settings, std::vector<std::string> own_arguments,
                         bool show_at_start, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), own_arguments_(std::move(own_arguments)),
      show_requested_(show_at_start) {
    setObjectName(QStringLiteral("frTrayMenu"));
    popMenuTray_.setObjectName(QStringLiteral("popMenuTray"));
    RxTrayIcon1_.setObjectName(QStringLiteral("RxTrayIcon1"));
    RxTrayIcon1_.setToolTip(QStringLiteral("Tratador de Arquivos, Painel de Monitoração"));

    connect(f_Item(popMenuTray_, "mnRestaurar", "Mostrar Painel de monitoração"),
            &QAction::triggered, this, &TfrTrayMenu::p_Restaurar);
    connect(f_Item(popMenuTray_, "mnEsconder", "Fechar Painel de monitoração "),
            &QAction::triggered, this, &TfrTrayMenu::p_FechaPainel);
    popMenuTray_.addSeparator();

    QMenu* configurar = popMenuTray_.addMenu(QStringLiteral("Configurar..."));
    configurar->setObjectName(QStringLiteral("mnConfigurar"));
    // A submenu and the action that opens it are separate objects, so the name is set on both.
    configurar->menuAction()->setObjectName(QStringLiteral("mnConfigurar"));
    connect(f_Item(*configurar, "mnCfgPainelMon", "Painel de monitoração..."), &QAction::triggered,
            this, [this] { p_ConfiguraPainel(nullptr, settings_, nullptr, own_arguments_); });
    connect(f_Item(*configurar, "mnCfgTrat", "Tratador..."), &QAction::triggered, this,
            [this] { p_ChamaConfiguracao(nullptr, settings_); });
    popMenuTray_.addSeparator();

    QMenu* sobre = popMenuTray_.addMenu(QStringLiteral("Sobre..."));
    sobre->setObjectName(QStringLiteral("mnSobre"));
    sobre->menuAction()->setObjectName(QStringLiteral("mnSobre"));
    // These captions are placeholders until p_PreencheSobre writes the versions found.
    mnLumicSobre_ = f_Item(*sobre, "mnLumicSobre", "Lumic - Vrs.1.0.0.0");
    mnOrbelSobre_ = f_Item(*sobre, "mnOrbelSobre", "Orbel - Vrs.1.0.0.0");
    // The versions are looked up each time the submenu opens, so a monitoring program replaced
    // meanwhile shows its new version.
    connect(sobre, &QMenu::aboutToShow, this, &TfrTrayMenu::p_PreencheSobre);
    popMenuTray_.addSeparator();

    connect(f_Item(popMenuTray_, "mnEncerrar", "Finalizar Painel de monitoração..."),
            &QAction::triggered, this, [this] { p_Finaliza(true); });

    // Right-clicking is how most Linux trays open an icon's menu; the host shows this one then.
    RxTrayIcon1_.setContextMenu(&popMenuTray_);
    connect(&RxTrayIcon1_, &QSystemTrayIcon::activated, this, &TfrTrayMenu::p_Ativado);

    tmCliqueSimples_.setSingleShot(true);
    // The wait equals the desktop's double-click time, so the menu opens only when no second click
    // can still follow.
    tmCliqueSimples_.setInterval(QApplication::doubleClickInterval());
    connect(&tmCliqueSimples_, &QTimer::timeout, this,
            [this] { popMenuTray_.popup(QCursor::pos()); });

    tmIniciar_.setSingleShot(true);
    tmIniciar_.setInterval(1);
    connect(&tmIniciar_, &QTimer::timeout, this, &TfrTrayMenu::p_Iniciar);
    tmIniciar_.start();
}

TfrTrayMenu::~TfrTrayMenu() {
    // Covers an owner that goes away without ending the panel first; after an earlier ending the
    // call does nothing.
    p_Finaliza(false);
}

void TfrTrayMenu::p_Iniciar() {
    RxTrayIcon1_.setIcon(f_IconeLumic());
    RxTrayIcon1_.show();
    // Either the saved setting or the command line is enough to open the monitoring window at
    // start.
    if (settings_.show_at_start || show_requested_) {
        p_Restaurar();
    }
}

void TfrTrayMenu::p_Ativado(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
        // A single click only starts the wait, because it may be the first half of a double click.
        tmCliqueSimples_.start();
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        // Without the stop, the menu would pop up over the window that the double click opens.
        tmCliqueSimples_.stop();
        p_Restaurar();
    }
}

void TfrTrayMenu::p_PreencheSobre() {
    mnLumicSobre_->setText(QStringLiteral("Lumic - Vrs.") +
                           QString::fromStdString(f_VersaoPrograma()));
    mnOrbelSobre_->setText(
        QStringLiteral("Orbel - Vrs.") +
        QString::fromStdString(f_VersaoArquivo(settings_.program_folder + "/" + kMonitorProgram)));
}

void TfrTrayMenu::p_ChamaOrbel(OrbelMode mode) {
    const std::vector<std::string> words =
        f_ComandoOrbel(settings_.program_folder, mode, own_arguments_);
    // The command is passed as separate words, and the quoted text is only for a message.
    p_ExecutaComando(nullptr, words, f_ComandoMostrado(words));
}

void TfrTrayMenu::p_Restaurar() {
    p_ChamaOrbel(OrbelMode::show);
}

void TfrTrayMenu::p_FechaPainel() {
    p_ChamaOrbel(OrbelMode::stop);
}

// confirm tells an ending chosen in the menu from one that comes from outside. It decides whether
// the operator is asked first and whether a failed stop command may open a window.
void TfrTrayMenu::p_Finaliza(bool confirm) {
    // The menu, the session's end, the application's quit and the destructor can all arrive here,
    // and only the first that goes through sends the stop command.
    if (v_Finalizou_) {
        return;
    }
    if (confirm &&
        !f_Confirma(
            nullptr,
            QStringLiteral("Deseja Finalizar Painel de Monitoração do Tratador de Arquivos?"),
            QStringLiteral("Atenção"))) {
        // A refusal returns before the flag is set, so the panel carries on and can be ended
        // later.
        return;
    }
    // Set before the steps below, so a call that arrives while they run returns at once.
    v_Finalizou_ = true;
    RxTrayIcon1_.hide();
    if (confirm) {
        p_FechaPainel();
    } else {
        // Ending unasked means the session, a signal or the program is ending: a warning window
        // would hold that up with nobody to answer it, so a failed start is only written down.
        const std::vector<std::string> words =
            f_ComandoOrbel(settings_.program_folder, OrbelMode::stop, own_arguments_);
        // A result below kLegacyStarted means the program did not start; the code is then written
        // out with the command.
        if (const int code = f_ExecutaAntigo(words, kMostraJanela); code < kLegacyStarted) {
            std::cerr << code << " - Erro na chamada de [" << f_ComandoMostrado(words) << "]\n";
        }
    }
    // Emitted even when the stop command failed, so the panel still ends.
    emit finalizou();
}

} // namespace qorvex::ui
