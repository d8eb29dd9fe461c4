/*
 * Checks how command line arguments become settings, through two pure functions that need neither
 * files nor threads. read_session_switches takes the whole list and tells which session kinds to
 * load, whether several instances may run and which run-control file to use. mode_switch judges
 * one argument at a time, with a flag that says whether it came first.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/agent_command_line.h"

namespace qorvex::agent {
namespace {

using Kinds = PerKind<bool>;

// Naming at least one kind switches to partial mode, in which only the named kinds load; naming
// none loads all eight.
TEST(SessionSwitches, PartialModeRunsOnlyTheNamedKinds) {
    struct Case {
        std::vector<std::string> arguments;
        Kinds loaded;
        bool partial;
    };
    // Slots are indexed by session kind: /ENTRADAS alone sets slot 0. The lower-case /saidas shows
    // that case does not matter.
    const Kinds all{true, true, true, true, true, true, true, true};
    const std::vector<Case> cases = {
        {{}, all, false},
        {{"/EXEC"}, all, false},
        {{"/EXEC", "/ENTRADAS"}, {true, false, false, false, false, false, false, false}, true},
        {{"/saidas", "/DOWNLOADS_AVULSOS"},
         {false, true, false, false, true, false, false, false},
         true},
        {{"/UPLOADS_GEN", "/COMANDOS", "/SAIDAS_AVULSAS"},
         {false, false, true, true, false, true, false, false},
         true},
        // Only the whole argument is a switch.
        {{"/ENTRADASX", "/COMANDOS2"}, all, false},
    };
    for (const Case& c : cases) {
        const SessionSwitches s = read_session_switches(c.arguments);
        EXPECT_EQ(s.v_CarregaSessao, c.loaded) << c.arguments.size();
        EXPECT_EQ(s.v_FuncaoParcial, c.partial);
    }
}

TEST(SessionSwitches, MultipleInstancesAndRunControlNames) {
    EXPECT_TRUE(read_session_switches({"/m"}).v_MultiplasInstancias);
    EXPECT_TRUE(read_session_switches({"/MULTI"}).v_MultiplasInstancias);
    EXPECT_FALSE(read_session_switches({"/EXEC"}).v_MultiplasInstancias);

    // The name follows /RUNSRVC: or, in the short form, /r directly. /RUN and /RUNX also begin
    // with that letter but must not yield the names "UN" and "UNX". When two arguments give a
    // name, the later one wins.
    EXPECT_EQ(read_session_switches({"/RUNSRVC:Outro.ini"}).run_control_name, "Outro.ini");
    EXPECT_EQ(read_session_switches({"/rMeu.ini"}).run_control_name, "Meu.ini");
    EXPECT_EQ(read_session_switches({"/RUN"}).run_control_name, std::nullopt);
    EXPECT_EQ(read_session_switches({"/RUNX"}).run_control_name, std::nullopt);
    EXPECT_EQ(read_session_switches({"/Ra.ini", "/RUNSRVC:b.ini"}).run_control_name, "b.ini");
}

// The flag matters for installing and uninstalling, which give none when they are not the first
// argument. The other modes are recognised here without being first, and /M is not a mode at all.
TEST(ModeSwitches, InstallAndUninstallCountOnlyFirst) {
    EXPECT_EQ(mode_switch("/install", true), ModeSwitch::install);
    EXPECT_EQ(mode_switch("/INSTALL", false), ModeSwitch::none);
    EXPECT_EQ(mode_switch("/Uninstall", true), ModeSwitch::uninstall);
    EXPECT_EQ(mode_switch("/UNINSTALL", false), ModeSwitch::none);
    EXPECT_EQ(mode_switch("/run", false), ModeSwitch::exec);
    EXPECT_EQ(mode_switch("/Exec", false), ModeSwitch::exec);
    EXPECT_EQ(mode_switch("/c", false), ModeSwitch::config);
    EXPECT_EQ(mode_switch("/M", false), ModeSwitch::none);
    EXPECT_EQ(mode_switch("/?", false), ModeSwitch::help);
    EXPECT_EQ(mode_switch("/REMOVE", false), ModeSwitch::remove);
    EXPECT_EQ(mode_switch("/start", false), ModeSwitch::start);
    EXPECT_EQ(mode_switch("/STOP", false), ModeSwitch::stop);
}

} // namespace
} // namespace qorvex::agent
