#pragma once

// The tray panel's hidden form: the tray icon, its menu, and what the menu does. It owns no
// window; every action starts the monitoring window's program or one of the panels' dialogs.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <string>
#include <vector>

#include "ui/panels/panel_settings.h"

namespace qorvex::ui {

enum class OrbelMode;

class TfrTrayMenu : public QObject {
    Q_OBJECT
public:
    // `own_arguments` go on to every monitoring window started and into the logon entry;
    // `show_at_start` is the "/SHOW" first argument. The icon stays inactive until the event loop
    // runs the start timer.
    TfrTrayMenu(PanelSettings settings, std::vector<std::string> own_arguments, bool show_at_start,
                QObject* parent = nullptr);
    // The monitoring window is always asked to close when the panel ends.
    ~TfrTrayMenu() override;
    TfrTrayMenu(const TfrTrayMenu&) = delete;
    TfrTrayMenu& operator=(const TfrTrayMenu&) = delete;

    QSystemTrayIcon& RxTrayIcon1() { return RxTrayIcon1_; }
    QMenu& popMenuTray() { return popMenuTray_; }

    void p_Restaurar();
    void p_FechaPainel();
    // Once only: later calls return at once. With the question, ends only on "Sim".
    void p_Finaliza(bool confirm);
    bool v_Finalizou() const { return v_Finalizou_; }

signals:
    // The panel is ending; the program ends its event loop.
    void finalizou();

private:
    void p_Iniciar();
    void p_Ativado(QSystemTrayIcon::ActivationReason reason);
    void p_PreencheSobre();
    void p_ChamaOrbel(OrbelMode mode);

    PanelSettings settings_;
    std::vector<std::string> own_arguments_;
    bool show_requested_;
    QMenu popMenuTray_;
    QSystemTrayIcon RxTrayIcon1_;
    QTimer tmIniciar_;
    // A double click starts with a single one: the menu waits for the double-click time, so the
    // second click restores instead of landing in a menu that has just opened.
    QTimer tmCliqueSimples_;
    QAction* mnLumicSobre_ = nullptr;
    QAction* mnOrbelSobre_ = nullptr;
    bool v_Finalizou_ = false;
};

} // namespace qorvex::ui
