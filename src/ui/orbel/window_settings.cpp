/*
 * Reads and writes a window's rectangle and state in the kSecaoJanelas section of an ini file.
 * Reading takes one snapshot of the file, parses each key by itself and fills gaps with defaults,
 * so an unreadable value spoils no other. Writing sets the keys within one ini_update call.
 * state_number turns Qt's flags into the stored 0, 1 or 2 on both paths.
 */
#include "ui/orbel/window_settings.h"

#include <algorithm>

#include "shared/ini.h"
#include "shared/text_numbers.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::ui {
namespace {

int read_int(const IniDocument& doc, const char* key, int fallback) {
    const auto value = doc.get(kSecaoJanelas, key);
    return value ? static_cast<int>(parse_int64(*value).value_or(fallback)) : fallback;
}

int state_number(Qt::WindowStates state) {
    // Minimised is tested first: a window that is both minimised and maximised is stored as 1.
    if (state & Qt::WindowMinimized) {
        return 1;
    }
    return (state & Qt::WindowMaximized) ? 2 : 0;
}

} // namespace

WindowPlacement read_window_placement(const std::string& file, const QRect& current,
                                      Qt::WindowStates current_state) {
    const IniDocument doc = ini_snapshot(file);
    WindowPlacement placement;
    // A missing "Left" or "Top" becomes 0, as does -8, while a missing width or height keeps the
    // current one.
    placement.geometry =
        QRect(std::max(0, read_int(doc, "Left", 0)), std::max(0, read_int(doc, "Top", 0)),
              read_int(doc, "Width", current.width()), read_int(doc, "Height", current.height()));
    switch (read_int(doc, "WindowState", state_number(current_state))) {
    case 1:
        placement.state = Qt::WindowMinimized;
        break;
    case 2:
        placement.state = Qt::WindowMaximized;
        break;
    default:
        placement.state = Qt::WindowNoState;
        break;
    }
    return placement;
}

void write_window_placement(const std::string& file, const WindowPlacement& placement) {
    ini_update(file, [&](IniDocument& doc) {
        doc.set(kSecaoJanelas, "Layout", "0");
        doc.set(kSecaoJanelas, "Left", std::to_string(placement.geometry.x()));
        doc.set(kSecaoJanelas, "Top", std::to_string(placement.geometry.y()));
        doc.set(kSecaoJanelas, "Width", std::to_string(placement.geometry.width()));
        doc.set(kSecaoJanelas, "Height", std::to_string(placement.geometry.height()));
        doc.set(kSecaoJanelas, "WindowState", std::to_string(state_number(placement.state)));
    });
}

} // namespace qorvex::ui
