#pragma once

// A desktop with a tray for the tray panel's tests: a virtual X server and a real XEmbed tray host
// on it, started once per test process before the QApplication, which then runs on that display.
// Where either program is missing or will not start, the reason is kept and every test skips
// with it.

#include <string>

namespace qorvex::test {

// Starts the X server and the tray and points DISPLAY and QT_QPA_PLATFORM at them; both end with
// the process. Call once in main, before the QApplication.
void start_tray_desktop();

// Why the desktop is not there; empty when it is.
const std::string& tray_desktop_missing();

// After the QApplication exists: waits for the tray to be taken up by the host; false (and the
// reason set) when it is not within the limit.
bool wait_for_tray();

} // namespace qorvex::test
