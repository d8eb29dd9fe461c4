#pragma once

// The agent's own command-line readers (the start-up module reads "/R", "/A" and "/-A" before
// them): the controller's session switches, and the main program's mode switches.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/config/general_types.h"

namespace qorvex::agent {

struct SessionSwitches {
    PerKind<bool> v_CarregaSessao{true, true, true, true, true, true, true, true};
    bool v_FuncaoParcial = false;       // a session switch was given: only the named kinds run
    bool v_MultiplasInstancias = false; // "/M..."
    // "/RUNSRVC:<file>" or "/R<file>" (not "/RUN"); the last one wins.
    std::optional<std::string> run_control_name;
};

// The session kind a whole argument names ("/ENTRADAS", "/SAIDAS" ...), in any letter case.
std::optional<int> session_switch_kind(std::string_view argument);

// Two passes, as the controller reads them: any session switch turns partial mode on and every
// kind off, then each switch turns its kind back on. The FTP kinds have no switch, so partial
// mode never runs them.
SessionSwitches read_session_switches(const std::vector<std::string>& arguments);

enum class ModeSwitch { none, install, uninstall, remove, exec, config, start, stop, help };

// The main program's reading of one argument; "/INSTALL" and "/UNINSTALL" count only as the
// first argument (`first`). "/RUN" is the same as "/EXEC".
ModeSwitch mode_switch(std::string_view argument, bool first);

} // namespace qorvex::agent
