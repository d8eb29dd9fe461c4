#pragma once

// What the monitoring window's tests share: the window on a data folder, the status panels and
// lamps read back, and waiting while the window's timers run.

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shared/activity_settings.h"
#include "shared/service_control.h"
#include "support/find_child.h"
#include "ui/orbel/led.h"
#include "ui/orbel/main_window.h"
#include "ui/orbel/session_window.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::test {

// Waits while the window's timers and refreshes run; false on the time limit.
inline bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One refresh, and the service manager's answer to it (asked off the window's thread) shown.
inline void refresh(ui::TfrTratadorPainelControle& window) {
    window.p_AtualizaTela();
    wait_for([&] { return !window.f_ConsultaEmCurso(); }, std::chrono::seconds(70));
}

// The window on `data` (ending with "/"), showing `root` and using `run_control`.
inline std::unique_ptr<ui::TfrTratadorPainelControle> monitor_window(const std::string& data,
                                                                     const std::string& root,
                                                                     const std::string& run_control,
                                                                     ServiceControl& services) {
    ActivitySettings activity;
    activity.data_folder = data;
    activity.run_control_file = run_control;
    ui::PanelSettings settings =
        ui::resolve_panel_settings({"/F" + root}, activity, QORVEX_BIN_DIR);
    auto window = std::make_unique<ui::TfrTratadorPainelControle>(settings, services,
                                                                  std::vector<std::string>{});
    window->show();
    return window;
}

inline QString panel(const ui::TfrTratadorPainelControle& window, int i) {
    const std::string name = "stStatusGen_" + std::to_string(i);
    auto* label = child<QLabel>(window, name.c_str());
    return label ? label->text() : QString();
}

inline ui::TfrmMsgTratador* session_window(const ui::TfrTratadorPainelControle& window,
                                           const QString& name) {
    return window.findChild<ui::TfrmMsgTratador*>(name);
}

inline ui::TLed* lamp(const ui::TfrTratadorPainelControle& window, const QString& name) {
    // The lamp has no meta-object of its own: found as a widget by its name.
    return dynamic_cast<ui::TLed*>(window.findChild<QWidget*>(QStringLiteral("Led_") + name));
}

} // namespace qorvex::test
