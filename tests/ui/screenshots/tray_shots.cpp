#include "tray_shots.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "ui/lumic/tray_menu.h"

namespace qorvex::test {
namespace {

void wait_until(const std::function<bool()>& condition) {
    for (int i = 0; i < 100 && !condition(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

} // namespace

bool save_tray(const std::string& data, const QString& file) {
    wait_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::cerr << "no tray on this display: the tray panel is left out\n";
        return false;
    }
    // The windows shown before would cover the corner the tray sits in.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->hide();
    }
    ui::PanelSettings settings;
    settings.program_folder = data;
    settings.settings_file = data + "Lumic.ini";
    ui::TfrTrayMenu tray(settings, {}, false);
    wait_until([&] { return !tray.RxTrayIcon1().geometry().isEmpty(); });
    // The embedded icon does not know where the host put it; the script puts the host, 160 x 32,
    // at the bottom right of the screen, and the menu opens above it as it does on a click there.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect host(screen.right() - 159, screen.bottom() - 31, 160, 32);
    QMenu& menu = tray.popMenuTray();
    menu.popup(QPoint(host.left(), host.top() - menu.sizeHint().height()));
    wait_until([&] { return menu.isVisible(); });
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QRect area = host.united(menu.geometry()).adjusted(-40, -20, 0, 0) & screen;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    if (!shot.save(file)) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
        std::exit(1);
    }
    menu.hide();
    return true;
}

} // namespace qorvex::test
