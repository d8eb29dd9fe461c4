/*
 * Maps a single argument to a command and supplies the two help texts. The mapping keeps no state
 * and compares the whole argument, so a caller can pass the arguments one by one in any order. The
 * texts are separate from the mapping and have to be kept in step with it by hand.
 */
#include "qorvwatch/watch_command_line.h"

#include "shared/text_case.h"

namespace qorvex::qorvwatch {

WatchCommand watch_command(std::string_view argument) {
    if (argument == "/?" || argument == "-?") {
        return WatchCommand::help;
    }
    // Only the comparison copy is upper-cased: "/install" matches "/INSTALL", while "/INSTALLX"
    // matches nothing and falls through to none.
    const std::string upper = to_upper_ascii(argument);
    // The plain form is the automatic one; a service that is not enabled has to be asked for with
    // the demand switch.
    if (upper == "/INSTALL" || upper == "/INSTALL_AUTO_START") {
        return WatchCommand::install_automatic;
    }
    if (upper == "/INSTALL_DEMAND_START") {
        return WatchCommand::install_on_demand;
    }
    if (upper == "/REMOVE") {
        return WatchCommand::remove;
    }
    if (upper == "/START") {
        return WatchCommand::start;
    }
    if (upper == "/STOP") {
        return WatchCommand::stop;
    }
    if (upper == "/EXEC") {
        return WatchCommand::exec;
    }
    return WatchCommand::none;
}

// The base name is put before each switch, so "qorvwatch" gives the line "qorvwatch /install". The
// screen shows four commands only; the foreground and the explicit start-mode switches appear just
// in watch_usage.
std::vector<std::string> syntax_lines(const std::string& base_name, const std::string& version) {
    const std::string& b = base_name;
    return {
        "Tolmark - Monitoracao do serviço Quorvanel tratador de arquivos - Versao " + version,
        "Inicia o servico Qorvex_Srvc quando parado e o reinicia quando deixa de sinalizar "
        "atividade",
        b + " sintaxe:",
        "",
        "Instalar o servico de monitoracao:",
        b + " /install",
        "",
        "Desinstalar o servico de monitoracao:",
        b + " /remove",
        "",
        "Executar o servico de monitoracao:",
        b + " /start",
        "",
        "Parar o servico de monitoracao:",
        b + " /stop",
    };
}

// Returns a string literal, which lives as long as the program and must not be freed. A switch
// added to watch_command needs its line here as well.
const char* watch_usage() {
    return "usage: qorvwatch [SWITCH...]\n"
           "Keeps the agent's service Qorvex_Srvc running: starts it when stopped, restarts it\n"
           "when its activity tick in the run-control file is older than 60 seconds.\n"
           "\n"
           "  (no switch)         run as the service Qorvex_Monitor (only under systemd)\n"
           "  /EXEC               monitor in the foreground until Ctrl+C\n"
           "  /INSTALL, /INSTALL_AUTO_START\n"
           "                      write Qorvex_Monitor.service and enable it\n"
           "  /INSTALL_DEMAND_START\n"
           "                      write the unit without enabling it\n"
           "  /REMOVE             stop, disable and remove the unit\n"
           "  /START, /STOP       start or stop the service Qorvex_Monitor\n"
           "  /?, -?              the designed syntax screen\n"
           "  /Rfile              run-control file (default RunSrvc.ini in the data folder)\n"
           "  /An, /-A            activity collection and instance, as for qorvex\n"
           "  --help, --version   this text, or the version, and exit\n"
           "\n"
           "Switches are case-insensitive. See qorvwatch(8).\n";
}

} // namespace qorvex::qorvwatch
