/*
 * Runs the start and stop commands against a scripted systemctl and compares the returned result,
 * the report texts and the requests sent. Each case's setup scripts the unit's state and the
 * answer to a request; run() then points QORVEX_SYSTEMCTL at the script and calls the command with
 * very short waits, and expect_cases() checks the outcome. The last test signals the stop event
 * beforehand to show that a long wait can be cut short.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qorvwatch/service_commands.h"
#include "support/scoped_env.h"
#include "support/scripted_systemctl.h"

namespace qorvex::qorvwatch {
namespace {

using std::chrono::milliseconds;
using test::ScriptedSystemctl;

// The commands are given the name without ".service"; the requests to systemctl carry it.
constexpr const char* kUnit = "Qorvex_Srvc.service";
// Keeps the cases that never reach the wanted state from slowing the suite.
const ServiceWaits kQuick{milliseconds(1), milliseconds(1), 3};

struct Outcome {
    bool result = false;
    std::vector<std::string> reports;
    std::vector<std::string> requests;
};

using Command = bool (*)(ServiceControl&, const std::string&, const Report&, const ServiceWaits&,
                         StopEvent&);

// Script, environment and control are built afresh on each call, so no state or recorded request
// passes from one case to the next.
Outcome run(Command command, const std::function<void(ScriptedSystemctl&)>& setup,
            const std::string& name = "Qorvex_Srvc") {
    ScriptedSystemctl systemctl;
    setup(systemctl);
    test::ScopedEnv env;
    env.set("QORVEX_SYSTEMCTL", systemctl.program());
    SystemdServiceControl control;
    StopEvent stop;
    Outcome outcome;
    outcome.result = command(
        control, name, [&outcome](const std::string& text) { outcome.reports.push_back(text); },
        kQuick, stop);
    // State queries are not among the requests: the "running" case expects none, although its
    // state was read.
    outcome.requests = systemctl.requests();
    return outcome;
}

struct Case {
    std::string title;
    std::function<void(ScriptedSystemctl&)> setup;
    bool result;
    std::vector<std::string> reports; // after the first, "Comandado ..."
    std::vector<std::string> requests;
};

void expect_cases(Command command, const std::string& first_report,
                  const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Outcome outcome = run(command, c.setup);
        // A command announces itself before it looks at the state, so even a missing service
        // yields this first report.
        std::vector<std::string> reports{first_report};
        reports.insert(reports.end(), c.reports.begin(), c.reports.end());
        EXPECT_EQ(outcome.result, c.result) << c.title;
        EXPECT_EQ(outcome.reports, reports) << c.title;
        EXPECT_EQ(outcome.requests, c.requests) << c.title;
    }
}

// With --no-block systemctl returns once the job is queued, so the command has to look at the
// state again to learn how it ended. The "--" keeps a name that begins with a dash from being read
// as an option.
const std::string kStart = "start --no-block -- Qorvex_Srvc.service";
const std::string kStop = "stop --no-block -- Qorvex_Srvc.service";

// Start succeeds in two ways: the unit is already active, which sends no request, or it becomes
// active after one. A missing unit or service manager ends the command before any request.
TEST(ServiceCommands, StartWaitsForTheServiceAndReportsWhatStoppedIt) {
    const std::vector<Case> cases = {
        {"missing", [](ScriptedSystemctl&) {}, false, {"Service não instalado: Qorvex_Srvc"}, {}},
        {"no service manager",
         [](ScriptedSystemctl& s) { s.fail_show(1, "Host is down"); },
         false,
         {"Nao existe suporte a services nesta plataforma"},
         {}},
        {"running",
         [](ScriptedSystemctl& s) { s.set_state(kUnit, "active"); },
         true,
         {"Service ja esta rodando: Qorvex_Srvc"},
         {}},
        {"started",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "inactive");
             s.on_request("start", kUnit, 0, "", "active");
         },
         true,
         {},
         {kStart}},
        {"refused",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "failed");
             // A refusal: the text systemctl gave is appended to the report unchanged.
             s.on_request("start", kUnit, 6, "Unit Qorvex_Srvc.service is masked.", "");
         },
         false,
         {"Erro na reinicializacao do serviço: Qorvex_Srvc. Unit Qorvex_Srvc.service is "
          "masked."},
         {kStart}},
        {"still starting",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "inactive");
             // The unit stays in activating, so the wait runs out and the command gives up with
             // false.
             s.on_request("start", kUnit, 0, "", "activating");
         },
         false,
         {"Service ainda sendo inicializado: Qorvex_Srvc"},
         {kStart}},
        {"failed while starting",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "inactive");
             // An accepted request that ends in failed gives the same result and report as a unit
             // still activating.
             s.on_request("start", kUnit, 0, "", "failed");
         },
         false,
         {"Service ainda sendo inicializado: Qorvex_Srvc"},
         {kStart}},
    };
    expect_cases(start_service, "Comandado start service \"Qorvex_Srvc\"...", cases);
}

// Of the states tried, only active leads to a request. An inactive unit counts as success and an
// activating one as failure, both without a further report. The texts for a missing service and a
// missing service manager differ from those of start.
TEST(ServiceCommands, StopActsOnlyOnARunningService) {
    const std::vector<Case> cases = {
        {"missing",
         [](ScriptedSystemctl&) {},
         false,
         {"Erro Service Nao Instalado: Qorvex_Srvc"},
         {}},
        {"no service manager",
         [](ScriptedSystemctl& s) { s.fail_show(1, "Host is down"); },
         false,
         {"Erro suporte a services nao disponivel"},
         {}},
        {"stopped", [](ScriptedSystemctl& s) { s.set_state(kUnit, "inactive"); }, true, {}, {}},
        {"starting", [](ScriptedSystemctl& s) { s.set_state(kUnit, "activating"); }, false, {}, {}},
        {"stopped now",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "active");
             // The look after the request finds the unit inactive, which is what makes the result
             // true.
             s.on_request("stop", kUnit, 0, "", "inactive");
         },
         true,
         {},
         {kStop}},
        {"refused",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "active");
             s.on_request("stop", kUnit, 4, "Access denied", "");
         },
         false,
         {"Erro: Parando servico Qorvex_Srvc. Access denied"},
         {kStop}},
        {"still stopping",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "active");
             // The request was accepted but inactive is never reached, so the result is false even
             // though nothing was refused.
             s.on_request("stop", kUnit, 0, "", "deactivating");
         },
         false,
         {"Service parando: Qorvex_Srvc"},
         {kStop}},
    };
    expect_cases(stop_service, "Comandado stop service \"Qorvex_Srvc\"...", cases);
}

// The announcement still comes first, with empty quotes, and the complaint about the name follows
// it. For stop only the last report is compared.
TEST(ServiceCommands, WithoutANameNothingIsAsked) {
    const Outcome start = run(
        start_service, [](ScriptedSystemctl&) {}, "");
    EXPECT_EQ(start.reports, (std::vector<std::string>{"Comandado start service \"\"...",
                                                       "Faltou o nome do servico."}));
    const Outcome stop = run(
        stop_service, [](ScriptedSystemctl&) {}, "");
    EXPECT_EQ(stop.reports.back(), "Faltou o nome do servico.");
}

TEST(ServiceCommands, AStopEventEndsTheWaitForAPendingService) {
    ScriptedSystemctl systemctl;
    systemctl.set_state(kUnit, "inactive");
    systemctl.on_request("start", kUnit, 0, "", "activating");
    test::ScopedEnv env;
    env.set("QORVEX_SYSTEMCTL", systemctl.program());
    SystemdServiceControl control;
    StopEvent stop;
    // Set before the call, so the first wait finds it already signalled.
    stop.signal();
    // Waits of an hour: only the stop event lets this return.
    const ServiceWaits slow{std::chrono::hours(1), std::chrono::hours(1), 1000};
    // An empty report is passed as well, so the command has to work without one.
    EXPECT_FALSE(start_service(control, "Qorvex_Srvc", {}, slow, stop));
    // One look before the request and one after it; no polling.
    EXPECT_EQ(systemctl.calls().size(), 3U);
}

} // namespace
} // namespace qorvex::qorvwatch
