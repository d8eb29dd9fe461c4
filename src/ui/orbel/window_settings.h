#pragma once

// The monitoring window's place on screen in the panel settings file, section "Janelas": "Left",
// "Top", "Width", "Height" and "WindowState" (0 normal, 1 minimised, 2 maximised), and "Layout",
// the arrangement of the session windows (always 0, cascade).

#include <QRect>
#include <string>

namespace qorvex::ui {

inline constexpr const char* kChaveEventosJuntos = "EventosTarefasJuntos";

struct WindowPlacement {
    QRect geometry;
    Qt::WindowStates state;
};

// Missing values keep the current ones; a negative left or top becomes 0 and an unknown state
// the normal one.
WindowPlacement read_window_placement(const std::string& file, const QRect& current,
                                      Qt::WindowStates current_state);
void write_window_placement(const std::string& file, const WindowPlacement& placement);

} // namespace qorvex::ui
