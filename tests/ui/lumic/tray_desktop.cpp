#include "tray_desktop.h"

#include <QSystemTrayIcon>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "platform/process.h"

namespace qorvex::test {
namespace {

using namespace std::chrono_literals;

std::string g_missing;
std::unique_ptr<platform::ChildProcess> g_server;
std::unique_ptr<platform::ChildProcess> g_tray;

// The server writes its own pid into the display's lock file once it owns the display; a number
// another test process took first makes this one exit, and the next number is tried.
bool owns_display(int display, platform::ChildProcess& server) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
    for (auto waited = 0ms; waited < 5s; waited += 50ms) {
        if (!server.running() || server.wait_for(0ms)) {
            return false;
        }
        std::ifstream in(lock);
        int pid = 0;
        if (std::filesystem::exists(socket) && (in >> pid) && pid == server.pid()) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void stop_all() {
    if (g_tray) {
        g_tray->terminate();
    }
    if (g_server) {
        g_server->terminate();
    }
}

} // namespace

void start_tray_desktop() {
    const std::string xvfb = platform::find_program("Xvfb");
    const std::string trayer = platform::find_program("trayer");
    if (xvfb.empty() || trayer.empty()) {
        g_missing = "Xvfb or trayer is not installed (scripts/install-deps.sh)";
        return;
    }
    // Test processes run side by side; each starts its search for a free display elsewhere.
    const int first = 300 + static_cast<int>(std::random_device{}() % 2000);
    for (int display = first; display < first + 20 && !g_server; ++display) {
        auto server = std::make_unique<platform::ChildProcess>();
        if (platform::start_process({xvfb, ":" + std::to_string(display), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp"},
                                    "", *server) != 0) {
            break;
        }
        if (owns_display(display, *server)) {
            g_server = std::move(server);
            ::setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        } else {
            server->terminate();
        }
    }
    if (!g_server) {
        g_missing = "no virtual X server could be started";
        return;
    }
    g_tray = std::make_unique<platform::ChildProcess>();
    if (platform::start_process({trayer, "--edge", "bottom", "--align", "right", "--widthtype",
                                 "pixel", "--width", "160", "--height", "32"},
                                "", *g_tray) != 0) {
        g_missing = "the tray host could not be started";
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A session bus of the developer's desktop would take the icon away from this display.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::atexit(stop_all);
}

const std::string& tray_desktop_missing() {
    return g_missing;
}

bool wait_for_tray() {
    if (!g_missing.empty()) {
        return false;
    }
    if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000)) {
        g_missing = "the tray host did not take up the tray";
        return false;
    }
    return true;
}

} // namespace qorvex::test
