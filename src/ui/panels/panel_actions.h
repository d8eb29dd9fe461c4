#pragma once

// What both panels do with their start-up settings: change the panel options, and start the
// agent's configuration program.

#include <string>
#include <vector>

class QWidget;

namespace qorvex::ui {

struct PanelSettings;

// The show command the panels start their programs with.
inline constexpr int kMostraJanela = 5;

// Shows the panel options; on OK keeps them in `settings`, writes "Painel"/"MostraAoCarregar"
// (and, when `auto_scroll` is given, the monitoring window's "Janelas"/"Rolagem" and the option
// itself) and writes or removes the logon entry, which starts the tray panel with
// `own_arguments`. True on OK.
bool p_ConfiguraPainel(QWidget* owner, PanelSettings& settings, bool* auto_scroll,
                       const std::vector<std::string>& own_arguments);

// Starts the agent's configuration: the agent program with its configuration argument when no
// configuration is listed, the one listed, or the one the operator picks from several (the pick
// is remembered in "Configs"/"ItemIndex").
void p_ChamaConfiguracao(QWidget* owner, const PanelSettings& settings);

// Starts the command line's program without waiting for it (each word its own argument, no
// shell); a program that cannot be started is reported as code + " - Erro na chamada de [" +
// command + "]".
void p_ExecutaComando(QWidget* owner, const std::string& command_line);
void p_ExecutaComando(QWidget* owner, const std::vector<std::string>& words,
                      const std::string& shown);

} // namespace qorvex::ui
