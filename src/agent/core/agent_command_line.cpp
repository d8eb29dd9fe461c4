/*
 * Turns command-line arguments into session choices and program modes, comparing upper-cased
 * copies so that letter case does not matter. Session switches are looked up in a table and
 * applied over the whole argument list, while mode_switch judges one argument at a time and leaves
 * its position to the caller.
 */
#include "agent/core/agent_command_line.h"

#include <array>

#include "shared/text_case.h"

namespace qorvex::agent {
namespace {

struct SwitchKind {
    const char* name;
    int kind;
};

// Several names may share a kind: "/ENTRADAS" and "/DOWNLOADS" both select kind 0.
constexpr std::array<SwitchKind, 10> kSessionSwitches = {{
    {"/ENTRADAS", 0},
    {"/DOWNLOADS", 0},
    {"/UPLOADS_ESP", 1},
    {"/SAIDAS", 1},
    {"/UPLOADS_GEN", 2},
    {"/COMANDOS", 3},
    {"/ENTRADAS_AVULSAS", 4},
    {"/DOWNLOADS_AVULSOS", 4},
    {"/UPLOADS_AVULSOS", 5},
    {"/SAIDAS_AVULSAS", 5},
}};

// A text shorter than the prefix gives a shorter substr and so compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<int> session_switch_kind(std::string_view argument) {
    const std::string upper = to_upper_ascii(argument);
    for (const SwitchKind& entry : kSessionSwitches) {
        if (upper == entry.name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

SessionSwitches read_session_switches(const std::vector<std::string>& arguments) {
    SessionSwitches result;
    for (const std::string& argument : arguments) {
        if (session_switch_kind(argument)) {
            // Clearing belongs to this first pass. Done in the second, "/ENTRADAS /SAIDAS" would
            // lose kind 0 when kind 1 was read.
            result.v_CarregaSessao.fill(false);
            result.v_FuncaoParcial = true;
        }
        if (starts_with(to_upper_ascii(argument), "/M")) {
            result.v_MultiplasInstancias = true;
        }
    }
    for (const std::string& argument : arguments) {
        if (const std::optional<int> kind = session_switch_kind(argument)) {
            result.v_CarregaSessao[static_cast<std::size_t>(*kind)] = true;
        }
        const std::string upper = to_upper_ascii(argument);
        if (starts_with(upper, "/RUNSRVC:")) {
            // The name is cut from the original argument, not the upper-cased copy, because file
            // names are case-sensitive on Linux. The prefix "/RUNSRVC:" has 9 characters.
            result.run_control_name = argument.substr(9);
        } else if (starts_with(upper, "/R") && !starts_with(upper, "/RUN")) {
            result.run_control_name = argument.substr(2);
        }
    }
    return result;
}

ModeSwitch mode_switch(std::string_view argument, bool first) {
    const std::string upper = to_upper_ascii(argument);
    if (upper == "/INSTALL") {
        return first ? ModeSwitch::install : ModeSwitch::none;
    }
    if (upper == "/UNINSTALL") {
        return first ? ModeSwitch::uninstall : ModeSwitch::none;
    }
    if (upper == "/REMOVE") {
        return ModeSwitch::remove;
    }
    if (upper == "/EXEC" || upper == "/RUN") {
        return ModeSwitch::exec;
    }
    if (upper == "/C") {
        return ModeSwitch::config;
    }
    if (upper == "/START") {
        return ModeSwitch::start;
    }
    if (upper == "/STOP") {
        return ModeSwitch::stop;
    }
    if (upper == "/?") {
        return ModeSwitch::help;
    }
    return ModeSwitch::none;
}

} // namespace qorvex::agent
