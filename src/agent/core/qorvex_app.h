#pragma once

// TQorvex_App: the thirteen timers of the main thread that drive the agent, and the application
// mode's main loop.

#include <chrono>
#include <functional>
#include <string>

#include "agent/core/agent_controller.h"
#include "agent/core/event_loop.h"

namespace qorvex::agent {

class TQorvex_App {
public:
    // All timers start disabled.
    TQorvex_App(TAgenteTratador& controller, EventLoop& loop);

    // The start action: disables tmStartService and enables every other timer, the stop check
    // only outside the service.
    void tmStartServiceTimer();
    // Application mode: the start action, then the loop until the controller's final event or
    // the application terminating.
    void p_AtivaComoAplicacao();

    // Set when the service start arrives: stop requests then come from the service manager.
    bool running_as_service = false;
    // Called on every session-timer tick (tests observe the ticks through it).
    std::function<void(int v_IndTh)> on_session_tick;

    LoopTimer tmStartService;
    LoopTimer tmMonitorSysTray;
    LoopTimer tmTransLogErrosDiario;
    LoopTimer tmTestaFinaliza;
    LoopTimer tmDownloads;
    LoopTimer tmUploads;
    LoopTimer tmUploadsBD;
    LoopTimer tmComandos;
    LoopTimer tmDownloadsAvulsos;
    LoopTimer tmUploadsAvulsos;
    LoopTimer tmDownloadsFtp;
    LoopTimer tmUPloadsFtp;
    LoopTimer tmLimpaPastaProgressosTxRx;

    // The timers of the eight session kinds, by kind.
    LoopTimer& session_timer(int v_IndTh);

private:
    // Every work tick: disabled while the action runs, enabled again afterwards (also after an
    // error) unless the agent is stopping.
    void tick(LoopTimer& timer, const std::function<void()>& action);
    void clean_progress();

    TAgenteTratador& controller_;
    EventLoop& loop_;
};

inline constexpr std::chrono::milliseconds kSessionTimerInterval{10000};
inline constexpr std::chrono::milliseconds kHourly{3600000};

} // namespace qorvex::agent
