/*
 * Covers how systemd's answers become service state numbers and how requests reach systemctl. The
 * first test feeds property text straight to the parser. The others point QORVEX_SYSTEMCTL at a
 * scripted program, or at a path that does not exist, and drive the backend through query, start
 * and stop. The scripted program records its calls, so the tests compare the exact arguments as
 * well as the results.
 */
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/service_control.h"
#include "shared/system_info.h"
#include "support/scoped_env.h"
#include "support/scripted_systemctl.h"

namespace qorvex {
namespace {

using test::ScopedEnv;
using test::ScriptedSystemctl;
using test::show_lines;

TEST(ServiceControl, StateNumbersFromWhatSystemdShows) {
    struct Case {
        std::string active, load, freezer;
        int state;
    };
    // The freezer state refines a unit that is active, so "active" with "frozen" is paused.
    // "not-found" means missing only when the unit is also inactive or failed. An empty or unknown
    // active state counts as no usable answer from the manager.
    const std::vector<Case> cases = {
        {"active", "loaded", "running", kServiceRunning},
        {"reloading", "loaded", "running", kServiceRunning},
        {"activating", "loaded", "running", kServiceStartPending},
        {"deactivating", "loaded", "running", kServiceStopPending},
        {"maintenance", "loaded", "running", kServiceStopPending},
        {"inactive", "loaded", "running", kServiceStopped},
        {"failed", "loaded", "running", kServiceStopped},
        {"inactive", "masked", "running", kServiceStopped},
        {"active", "loaded", "frozen", kServicePaused},
        {"active", "loaded", "freezing", kServicePausePending},
        {"active", "loaded", "thawing", kServiceContinuePending},
        {"inactive", "not-found", "running", kServiceMissing},
        {"failed", "not-found", "running", kServiceMissing},
        // The unit file was deleted under a running service: it is still there to be stopped.
        {"active", "not-found", "running", kServiceRunning},
        {"", "loaded", "", kServiceManagerUnavailable},
        {"exploding", "loaded", "running", kServiceManagerUnavailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(service_state_from_properties(show_lines(c.active, c.load, c.freezer)), c.state)
            << c.active << " " << c.load << " " << c.freezer;
    }
    // Older systemd has no FreezerState; the order of the lines is systemd's, not ours.
    EXPECT_EQ(service_state_from_properties("ActiveState=active\nLoadState=loaded\n"),
              kServiceRunning);
}

// The steps build on each other: the unit is unknown until set_state, and each scripted refusal
// applies to the request made after it.
TEST(ServiceControl, SystemdBackendAsksSystemctlAndReportsItsRefusals) {
    ScriptedSystemctl systemctl;
    ScopedEnv env;
    env.set("QORVEX_SYSTEMCTL", systemctl.program());
    SystemdServiceControl control;

    ServiceStatus status = control.query("Qorvex_Srvc");
    EXPECT_EQ(status.state, kServiceMissing);
    EXPECT_EQ(status.error, "Unit Qorvex_Srvc.service not found.");
    systemctl.set_state("Qorvex_Srvc.service", "active");
    EXPECT_EQ(control.query("Qorvex_Srvc").state, kServiceRunning);
    // The "--" ends the options, so what follows can only be read as a unit name.
    EXPECT_EQ(systemctl.calls().back(),
              "show -p LoadState,ActiveState,SubState,FreezerState -- Qorvex_Srvc.service");

    EXPECT_TRUE(control.start("Qorvex_Srvc").accepted);
    EXPECT_TRUE(control.stop("Qorvex_Srvc").accepted);
    systemctl.on_request("start", "Qorvex_Srvc.service", 4,
                         "Failed to start Qorvex_Srvc.service: Access denied", "");
    ServiceRequest request = control.start("Qorvex_Srvc");
    EXPECT_FALSE(request.accepted);
    // A refusal for lack of rights is flagged apart from other failures; the failed job below
    // leaves the flag false.
    EXPECT_TRUE(request.access_denied);
    EXPECT_EQ(request.error, "Failed to start Qorvex_Srvc.service: Access denied");
    systemctl.on_request("stop", "Qorvex_Srvc.service", 1, "Job failed.\nSee the journal.", "");
    request = control.stop("Qorvex_Srvc");
    EXPECT_FALSE(request.accepted);
    EXPECT_FALSE(request.access_denied);
    // The two lines of output are joined by a space into a single-line message.
    EXPECT_EQ(request.error, "Job failed. See the journal.");
    const std::vector<std::string> expected = {
        "start --no-block -- Qorvex_Srvc.service", "stop --no-block -- Qorvex_Srvc.service",
        "start --no-block -- Qorvex_Srvc.service", "stop --no-block -- Qorvex_Srvc.service"};
    // Refused requests are listed too, because they did reach systemctl. With --no-block the call
    // returns once the job is queued, so an accepted request does not mean the service has already
    // changed state.
    EXPECT_EQ(systemctl.requests(), expected);

    // A name systemctl would take for an option never reaches it.
    const std::size_t calls = systemctl.calls().size();
    EXPECT_EQ(control.query("--now").state, kServiceMissing);
    EXPECT_FALSE(control.start("-H evil").accepted);
    EXPECT_EQ(systemctl.calls().size(), calls);

    systemctl.fail_show(1, "System has not been booted with systemd as init system (PID 1).");
    status = control.query("Qorvex_Srvc");
    // A failing "show" must not look like a missing service: nothing is known about the unit, so
    // the manager is reported as unavailable and its message is kept.
    EXPECT_EQ(status.state, kServiceManagerUnavailable);
    EXPECT_EQ(status.error, "System has not been booted with systemd as init system (PID 1).");
}

TEST(ServiceControl, NoSystemctlMeansNoServiceManager) {
    ScopedEnv env;
    env.set("QORVEX_SYSTEMCTL", "/nonexistent/systemctl");
    SystemdServiceControl control;
    const ServiceStatus status = control.query("Qorvex_Srvc");
    EXPECT_EQ(status.state, kServiceManagerUnavailable);
    // The program could not be started at all, so the error is the system's text for ENOENT
    // instead of any systemctl output.
    EXPECT_EQ(status.error, f_MensagemErroSistema(ENOENT));
    EXPECT_FALSE(control.start("Qorvex_Srvc").accepted);
}

} // namespace
} // namespace qorvex
