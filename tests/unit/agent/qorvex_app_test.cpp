/*
 * Drives the agent's timers on a real event loop and checks how they start, re-arm and stop. The
 * fixture builds a controller on a temporary data folder, then an app that shares its loop; ticks
 * arrive only while a test pumps that loop. Intervals are cut to 1 ms where a tick is awaited, and
 * the controller's stop flag decides whether a timer comes back on.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/qorvex_app.h"
#include "shared/app_terminating.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

using std::chrono::milliseconds;

class QorvexAppTest : public ::testing::Test {
protected:
    QorvexAppTest() {
        activity.data_folder = dir.file("data") + "/";
        activity.run_control_file = activity.data_folder + "RunSvAGT.ini";
        // The terminating flag is process-wide, so it is cleared before each test and again in the
        // destructor; a leftover true would reach later tests.
        set_application_terminating(false);
        controller = std::make_unique<TAgenteTratador>(
            ControllerSetup{activity, {}, activity.data_folder + "Qorvex.ini", "qorvex"}, loop);
        app = std::make_unique<TQorvex_App>(*controller, loop);
    }
    ~QorvexAppTest() override { set_application_terminating(false); }

    // Timers that tmStartServiceTimer must turn on in both modes. tmTestaFinaliza is left out
    // because its state depends on the mode.
    std::vector<LoopTimer*> work_timers() {
        std::vector<LoopTimer*> timers{&app->tmMonitorSysTray, &app->tmTransLogErrosDiario,
                                       &app->tmLimpaPastaProgressosTxRx};
        for (int kind = 0; kind < kSessionKinds; ++kind) {
            timers.push_back(&app->session_timer(kind));
        }
        return timers;
    }

    test::TempDir dir;
    ActivitySettings activity;
    EventLoop loop;
    // Declared after the loop and before the app: members are destroyed in reverse order, so the
    // app goes first, then the controller it was built on, then the loop.
    std::unique_ptr<TAgenteTratador> controller;
    std::unique_ptr<TQorvex_App> app;
};

TEST_F(QorvexAppTest, TimersHaveTheirIntervalsAndTheStartEnablesTheWork) {
    EXPECT_EQ(app->tmStartService.interval(), milliseconds(1000));
    EXPECT_EQ(app->tmMonitorSysTray.interval(), milliseconds(9000));
    EXPECT_EQ(app->tmTransLogErrosDiario.interval(), milliseconds(60000));
    EXPECT_EQ(app->tmTestaFinaliza.interval(), milliseconds(5000));
    EXPECT_EQ(app->tmLimpaPastaProgressosTxRx.interval(), milliseconds(1000));
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        EXPECT_EQ(app->session_timer(kind).interval(), milliseconds(10000));
    }
    for (LoopTimer* timer : work_timers()) {
        EXPECT_FALSE(timer->enabled());
    }
    // Enabled by hand so that the later check proves the start handler turns its own timer off and
    // runs once.
    app->tmStartService.set_enabled(true);
    app->tmStartServiceTimer();
    EXPECT_FALSE(app->tmStartService.enabled());
    for (LoopTimer* timer : work_timers()) {
        EXPECT_TRUE(timer->enabled());
    }
    EXPECT_TRUE(app->tmTestaFinaliza.enabled()); // application mode checks the run-control file

    TQorvex_App service(*controller, loop);
    service.running_as_service = true;
    service.tmStartServiceTimer();
    EXPECT_FALSE(service.tmTestaFinaliza.enabled()); // the service manager stops a service
}

TEST_F(QorvexAppTest, ATickRearmsItsTimerUnlessTheAgentIsStopping) {
    std::vector<int> ticks;
    app->on_session_tick = [&](int kind) {
        ticks.push_back(kind);
        EXPECT_FALSE(app->session_timer(kind).enabled()); // off while the action runs
    };
    app->tmUploadsBD.set_interval(milliseconds(1));
    app->tmUploadsBD.set_enabled(true);
    while (ticks.empty()) {
        loop.run_once(milliseconds(50));
    }
    // The upload timer reports session kind 2.
    EXPECT_EQ(ticks.front(), 2);
    EXPECT_TRUE(app->tmUploadsBD.enabled());

    app->on_session_tick = [&](int kind) {
        ticks.push_back(kind);
        throw std::runtime_error("falha na sessao"); // errors re-arm too
    };
    // Waits for one more tick, which throws; the loop must survive it and the timer must be on
    // again.
    const std::size_t before = ticks.size();
    while (ticks.size() == before) {
        loop.run_once(milliseconds(50));
    }
    EXPECT_TRUE(app->tmUploadsBD.enabled());

    // Set while the timer is armed, so one more tick still reaches the action; only the re-arming
    // afterwards is skipped.
    controller->v_FinalizarAplicacao = true;
    const std::size_t stopping = ticks.size();
    while (ticks.size() == stopping) {
        loop.run_once(milliseconds(50));
    }
    EXPECT_FALSE(app->tmUploadsBD.enabled());
}

TEST_F(QorvexAppTest, FirstTicksMoveTheDailyTimersToHourly) {
    app->tmTransLogErrosDiario.set_interval(milliseconds(1));
    app->tmTransLogErrosDiario.set_enabled(true);
    app->tmLimpaPastaProgressosTxRx.set_interval(milliseconds(1));
    app->tmLimpaPastaProgressosTxRx.set_enabled(true);
    // Both handlers must change their interval to end this loop; if one did not, the test would
    // hang instead of failing.
    while (app->tmTransLogErrosDiario.interval() != kHourly ||
           app->tmLimpaPastaProgressosTxRx.interval() != kHourly) {
        loop.run_once(milliseconds(50));
    }
    EXPECT_TRUE(app->tmTransLogErrosDiario.enabled());
    EXPECT_TRUE(app->tmLimpaPastaProgressosTxRx.enabled());
}

TEST_F(QorvexAppTest, ApplicationModeRunsUntilTheFinalEvent) {
    // Queued beforehand because the next call blocks: the posted stop runs inside the loop which
    // that call drives.
    loop.post([&] { controller->p_TerminaAplicacao(); });
    app->p_AtivaComoAplicacao();
    EXPECT_TRUE(controller->v_FinalizarAplicacao.load());
}

} // namespace
} // namespace qorvex::agent
