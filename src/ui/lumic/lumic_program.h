#pragma once

// The tray panel program: forwards "/STOP" to the monitoring window, or waits for the desktop's
// tray and runs the tray icon until the panel is ended, by its menu, by the desktop session
// ending or by a stop signal.

#include <chrono>
#include <string>
#include <vector>

namespace qorvex::ui {

// How long a desktop that has just started gets to bring its tray up.
inline constexpr std::chrono::milliseconds kEsperaBandeja{5000};

// The application title, also the title of the message that there is no tray.
inline constexpr const char* kTituloLumic = "Monitoração do Tratador de Arquivos (Lumic)";

// Exit code 0 when the panel ran and ended, or "/STOP" was forwarded; 1 when the data folder
// cannot be created or the desktop has no tray to show the icon in (both told on standard error
// and in the message window).
int f_ExecutaLumic(const std::vector<std::string>& arguments);

} // namespace qorvex::ui
