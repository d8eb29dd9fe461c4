/*
 * Supplies the operator texts about the agent's switches: a syntax screen as a list of lines, and
 * two ready-made strings for a shell. Only the syntax screen has variable parts, the program name
 * and the version. Nothing here parses a switch, so a switch that is added or changed elsewhere
 * has to be described here by hand, in both help_lines and agent_usage where it applies.
 */
#include "agent/core/help_screen.h"

namespace qorvex::agent {

std::vector<std::string> help_lines(const std::string& base_name, const std::string& version) {
    // The short name keeps the table below readable. Switches with a description in parentheses
    // are padded to ten characters, the length of "/uninstall", so the descriptions line up
    // whatever the length of the program name.
    const std::string& b = base_name;
    return {
        "Qorvex - Agente tratador de arquivos Quorvanel - Versao " + version,
        b + " sintaxe:",
        "",
        b + " /install  (instalar o \"service\" no Windows)",
        b + " /uninstall(remover o \"service\" do Windows)",
        b + " /remove   (mesmo que /uninstall)",
        b + " /run      (executar como aplicativo com eventos de servico Omb)",
        b + " /exec     (executar como aplicativo)",
        b + " /start    (executar service ja instalado)",
        b + " /stop     (parar execucao do service)",
        b + " /C        (executar a configuracao)",
        b + " /M        (executa com multiplas instancias)",
        b + " /? Ajuda",
        "Tecle ENTER para sair...",
    };
}

} // namespace qorvex::agent

namespace qorvex::agent {

// One string literal joined from adjacent pieces, so the pointer stays valid for the whole run and
// must not be freed. Each piece carries its own line break; without it two lines would run
// together. Descriptions start after 22 characters, and continuation lines are indented by the
// same amount. The exit codes differ by command: 1 means findings for --check, a dead agent for
// status and no rows for history, so each list has to follow its own command.
const char* agent_usage() {
    return "usage: qorvex [SWITCH...]\n"
           "The Qorvex file-transfer agent, on the data folder its start-up rules choose.\n"
           "\n"
           "  (no switch)         run as the service Qorvex_Srvc, in the foreground; systemd\n"
           "                      starts it this way (Type=notify; SIGTERM stops it)\n"
           "  /EXEC, /RUN         run the sessions in the foreground until stopped (Ctrl+C, or\n"
           "                      \"Finalizar\" = \"SIM\" in the run-control file)\n"
           "  /C                  open the configuration forms (qorvex-config, same folder)\n"
           "  /INSTALL            write Qorvex_Srvc.service and enable it (first switch only;\n"
           "                      folder /etc/systemd/system or $QORVEX_UNIT_DIR)\n"
           "  /UNINSTALL          disable and remove that unit (first switch only)\n"
           "  /REMOVE             the same as /UNINSTALL, from any position\n"
           "  /START, /STOP       start or stop the service Qorvex_Srvc\n"
           "  /M                  allow several instances on one data folder\n"
           "  /?                  the designed syntax screen (waits for ENTER)\n"
           "  /ENTRADAS, /DOWNLOADS, /SAIDAS, /UPLOADS_ESP, /UPLOADS_GEN, /COMANDOS,\n"
           "  /ENTRADAS_AVULSAS, /DOWNLOADS_AVULSOS, /UPLOADS_AVULSOS, /SAIDAS_AVULSAS\n"
           "                      run only the named session kinds (never the FTP kinds)\n"
           "  /Rfile              run-control file (default RunSvAGT.ini in the data folder)\n"
           "  /An                 collect activity, as instance n (default 0)\n"
           "  /-A                 do not collect activity\n"
           "  --check [--json] [DATA_FOLDER]\n"
           "                      check the general file and every task file (unknown keys,\n"
           "                      unreadable values, folders, file access, settings that fail\n"
           "                      every activation), one line per finding; exit 0 when nothing\n"
           "                      is wrong, 1 with findings, 2 when the folder cannot be read\n"
           "  status [--json] [DATA_FOLDER]\n"
           "                      the agent's liveness, the service's state and, per session\n"
           "                      kind, on or off, in its window, running or idle, the last\n"
           "                      activation and status; exit 0 when all is running, 1 agent\n"
           "                      dead, 2 a kind failing, 3 folder unreadable, 4 bad arguments\n"
           "  history [--task T] [--kind K] [--file PATTERN] [--since WHEN] [--until WHEN]\n"
           "          [--errors] [--json] [--limit N] [DATA_FOLDER]\n"
           "                      what happened to each file, newest first, from the transfer\n"
           "                      history; exit 0 rows found, 1 none, 3 history unreadable,\n"
           "                      4 bad arguments (qorvex history --help for the details)\n"
           "  --help, --version   this text, or the version, and exit\n"
           "\n"
           "Data folder: /var/lib/quorvanel/ for root, $XDG_DATA_HOME/quorvanel/ otherwise;\n"
           "a Quorvanel.ini ([Paths] Data=FOLDER) or qorvex.ini beside the program moves it.\n"
           "Switches are case-insensitive. See qorvex(8).\n";
}

// Prints as a single line: the first piece ends in a blank instead of a line break, and only the
// second ends the line.
const char* foreground_service_notice() {
    return "qorvex: no switch: running as the service in the foreground until stopped "
           "(Ctrl+C); qorvex --help lists the switches\n";
}

} // namespace qorvex::agent
