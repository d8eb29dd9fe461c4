#include "ui/panels/panel_actions.h"

#include <QStringList>

#include "platform/command_line.h"
#include "shared/ini.h"
#include "shared/processes.h"
#include "shared/text.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"
#include "ui/common/modal_msg.h"
#include "ui/panels/autostart.h"
#include "ui/panels/cfg_pc_dialog.h"
#include "ui/panels/opcoes_config_dialog.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::ui {

bool p_ConfiguraPainel(QWidget* owner, PanelSettings& settings, bool* auto_scroll,
                       const std::vector<std::string>& own_arguments) {
    // The other panel may have changed the options since this one started: the dialog shows,
    // and OK writes back, what is on disk now, not what was read at start.
    settings.run_at_logon = autostart_entry_present(settings.autostart_entry);
    settings.show_at_start = to_upper(f_LerIni(settings.settings_file, kSecaoPainel,
                                               kChaveMostraAoCarregar, "NAO")) == "SIM";
    if (auto_scroll != nullptr) {
        *auto_scroll = f_EhSim(
            f_LerIni(settings.settings_file, kSecaoJanelas, kChaveRolagem, f_SimNao(*auto_scroll)));
    }
    PanelOptions options{settings.run_at_logon, settings.show_at_start,
                         auto_scroll != nullptr && *auto_scroll};
    TfrCfgPC dialog(options, auto_scroll != nullptr, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    options = dialog.options();
    settings.run_at_logon = options.run_at_logon;
    settings.show_at_start = options.show_at_start;
    f_GravaIni(settings.settings_file, kSecaoPainel, kChaveMostraAoCarregar,
               f_SimNao(options.show_at_start));
    if (auto_scroll != nullptr) {
        *auto_scroll = options.auto_scroll;
        f_GravaIni(settings.settings_file, kSecaoJanelas, kChaveRolagem,
                   f_SimNao(options.auto_scroll));
    }
    // The logon entry is a convenience: one that cannot be written leaves the options in force.
    if (options.run_at_logon) {
        std::vector<std::string> command{settings.program_folder + "/" + kPanelProgram};
        command.insert(command.end(), own_arguments.begin(), own_arguments.end());
        write_autostart_entry(settings.autostart_entry, command);
    } else {
        remove_autostart_entry(settings.autostart_entry);
    }
    return true;
}

void p_ChamaConfiguracao(QWidget* owner, const PanelSettings& settings) {
    const auto& commands = settings.config_commands;
    // Without configured commands the agent's own program is started, with one command it runs at
    // once, and from two on the user chooses.
    if (commands.empty()) {
        p_ExecutaComando(owner, {settings.agent_program, settings.agent_config_argument},
                         settings.agent_program + " " + settings.agent_config_argument);
        return;
    }
    if (commands.size() == 1) {
        p_ExecutaComando(owner, commands.front());
        return;
    }
    QStringList names;
    for (const std::string& name : settings.config_names) {
        names << QString::fromStdString(name);
    }
    const int stored = static_cast<int>(
        parse_int64(f_LerIni(settings.settings_file, kSecaoConfigs, kChaveItemIndex, "0"))
            .value_or(0));
    TfrOpcoesConfig dialog(names, stored, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const int chosen = dialog.selected();
    // The position comes from config_names but indexes commands, a separate list: with three names
    // and two commands, choosing the third gives 2 and is dropped here.
    if (chosen < 0 || chosen >= static_cast<int>(commands.size())) {
        return;
    }
    p_ExecutaComando(owner, commands[static_cast<std::size_t>(chosen)]);
    // The choice is remembered even if the start failed, as p_ExecutaComando returns nothing.
    f_GravaIni(settings.settings_file, kSecaoConfigs, kChaveItemIndex, std::to_string(chosen));
}

void p_ExecutaComando(QWidget* owner, const std::string& command_line) {
    const platform::SplitCommandLine split = platform::split_command_line(command_line);
    p_ExecutaComando(owner, split.ok ? split.words : std::vector<std::string>{}, command_line);
}

void p_ExecutaComando(QWidget* owner, const std::vector<std::string>& words,
                      const std::string& shown) {
    // An empty word list (unbalanced quotes) is refused by the start as a missing program.
    const int code = f_ExecutaAntigo(words, kMostraJanela);
    // Codes below kLegacyStarted are failures; the message gives the code and the command as the
    // caller worded it.
    if (code < kLegacyStarted) {
        p_Atencao(owner, QString::number(code) + QStringLiteral(" - Erro na chamada de [") +
                             QString::fromStdString(shown) + u']');
    }
}

} // namespace qorvex::ui
