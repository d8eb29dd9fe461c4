// The tray panel tests' main: the desktop with its tray first, then the one QApplication on it.
#include <QApplication>

#include <gtest/gtest.h>

#include "tray_desktop.h"

// On X the toolkit looks for a desktop bus for the tray; the bus library keeps a buffer from that
// look until the process ends, which is its own and not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no desktop.
    const bool listing = GTEST_FLAG_GET(list_tests);
    if (!listing) {
        qorvex::test::start_tray_desktop();
    }
    if (listing || !qorvex::test::tray_desktop_missing().empty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Closing a message window in a test must not end the application the next test needs.
    QApplication::setQuitOnLastWindowClosed(false);
    qorvex::test::wait_for_tray();
    return RUN_ALL_TESTS();
}
