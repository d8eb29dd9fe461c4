/*
 * Builds a small desktop below one folder and points the process environment at it, so that
 * opening a text file starts a recording shell script. The association runs from mimeapps.list to
 * the desktop entry to the script, which writes its arguments to opened.txt. Reading the result
 * means polling for that file, as the script runs in another process.
 */
#include "support/private_desktop.h"

#include <fstream>
#include <thread>

#include "platform/process.h"

namespace qorvex::test {

namespace fs = std::filesystem;

bool PrivateDesktop::available() {
    return !platform::find_program("xdg-mime").empty() &&
           !platform::find_program("xdg-open").empty();
}

PrivateDesktop::PrivateDesktop(const fs::path& root) : root_(root) {
    for (const char* folder : {"config", "data/applications", "sys", "sysconfig", "bin", "run"}) {
        fs::create_directories(root_ / folder);
    }
    // The system-wide folders are redirected as well, so the machine's own associations cannot
    // win. The variables unset below could make the tools detect a real desktop session. DISPLAY
    // must hold a value because the generic xdg-open consults desktop entries only when a display
    // is set.
    env_.set("XDG_CONFIG_HOME", (root_ / "config").string())
        .set("XDG_CONFIG_DIRS", (root_ / "sysconfig").string())
        .set("XDG_DATA_HOME", (root_ / "data").string())
        .set("XDG_DATA_DIRS", (root_ / "sys").string())
        .set("XDG_RUNTIME_DIR", (root_ / "run").string())
        .set("XDG_CURRENT_DESKTOP", "X-Generic")
        .set("DISPLAY", ":0")
        .unset("WAYLAND_DISPLAY")
        .unset("DESKTOP_SESSION")
        .unset("KDE_FULL_SESSION")
        .unset("GNOME_DESKTOP_SESSION_ID")
        .unset("MATE_DESKTOP_SESSION_ID")
        .unset("BROWSER");
    viewer_ = (root_ / "bin/viewer").string();
    // The record appears whole: written beside it, then renamed.
    const std::string record = (root_ / "opened.txt").string();
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is made executable.
    std::ofstream(viewer_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                           << record << ".part' && mv '" << record << ".part' '" << record << "'\n";
    fs::permissions(viewer_, fs::perms::owner_all);
    std::ofstream(root_ / "data/applications/qorvex-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" << viewer_ << " %f\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\ntext/plain=qorvex-viewer.desktop\n";
}

// Looks for the record every 10 ms and returns as soon as it exists; a limit of zero looks just
// once. A record from an earlier run counts too. Arguments a and b give "a|b|".
std::string PrivateDesktop::opened(std::chrono::milliseconds limit) const {
    const fs::path record = root_ / "opened.txt";
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Without a record the stream fails to open, the loop is skipped and the result is empty.
    std::ifstream in(record);
    std::string all;
    for (std::string line; std::getline(in, line);) {
        all += line + "|";
    }
    return all;
}

} // namespace qorvex::test
