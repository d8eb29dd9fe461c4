#include "agent/core/qorvex_app.h"

#include <exception>

#include "agent/core/agent_identity.h"
#include "agent/core/progress_cleanup.h"
#include "shared/app_terminating.h"
#include "shared/datetime.h"
#include "shared/event_log.h"

namespace qorvex::agent {

using std::chrono::milliseconds;

TQorvex_App::TQorvex_App(TAgenteTratador& controller, EventLoop& loop)
    : tmStartService(loop, milliseconds(1000), {}), tmMonitorSysTray(loop, milliseconds(9000), {}),
      tmTransLogErrosDiario(loop, milliseconds(60000), {}),
      tmTestaFinaliza(loop, milliseconds(5000), {}), tmDownloads(loop, kSessionTimerInterval, {}),
      tmUploads(loop, kSessionTimerInterval, {}), tmUploadsBD(loop, kSessionTimerInterval, {}),
      tmComandos(loop, kSessionTimerInterval, {}),
      tmDownloadsAvulsos(loop, kSessionTimerInterval, {}),
      tmUploadsAvulsos(loop, kSessionTimerInterval, {}),
      tmDownloadsFtp(loop, kSessionTimerInterval, {}),
      tmUPloadsFtp(loop, kSessionTimerInterval, {}),
      tmLimpaPastaProgressosTxRx(loop, milliseconds(1000), {}), controller_(controller),
      loop_(loop) {
    tmStartService.set_handler([this] { tmStartServiceTimer(); });
    tmMonitorSysTray.set_handler([this] {
        tick(tmMonitorSysTray, [this] {
            controller_.p_SinalizaAtividade();
            controller_.p_SinalizaGerenciadorServicos();
            // The configuration was just read again: the watches follow its tasks.
            controller_.p_AtualizaVigilancia();
        });
    });
    tmTransLogErrosDiario.set_handler([this] {
        tmTransLogErrosDiario.set_interval(kHourly);
        tick(tmTransLogErrosDiario, [this] {
            controller_.p_TransLogErrosDiario();
            controller_.p_Manutencao();
        });
    });
    tmTestaFinaliza.set_handler(
        [this] { tick(tmTestaFinaliza, [this] { controller_.p_TestaFinalizar(); }); });
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        LoopTimer& timer = session_timer(kind);
        timer.set_handler([this, kind, &timer] {
            tick(timer, [this, kind] {
                if (on_session_tick) {
                    on_session_tick(kind);
                }
                controller_.p_CriaThread(kind);
            });
        });
    }
    tmLimpaPastaProgressosTxRx.set_handler([this] { clean_progress(); });
}

// The order ties each kind number to its timer and must match the kinds p_CriaThread() takes. Kind
// 7, like any number outside 0 to 6, gives tmUPloadsFtp.
LoopTimer& TQorvex_App::session_timer(int v_IndTh) {
    switch (v_IndTh) {
    case 0:
        return tmDownloads;
    case 1:
        return tmUploads;
    case 2:
        return tmUploadsBD;
    case 3:
        return tmComandos;
    case 4:
        return tmDownloadsAvulsos;
    case 5:
        return tmUploadsAvulsos;
    case 6:
        return tmDownloadsFtp;
    default:
        return tmUPloadsFtp;
    }
}

void TQorvex_App::tmStartServiceTimer() {
    tmStartService.set_enabled(false);
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        session_timer(kind).set_enabled(true);
    }
    tmMonitorSysTray.set_enabled(true);
    tmTransLogErrosDiario.set_enabled(true);
    tmLimpaPastaProgressosTxRx.set_enabled(true);
    tmTestaFinaliza.set_enabled(!running_as_service);
    controller_.p_AtualizaVigilancia();
}

// Neither kind of exception leaves the handler, so one failing action does not end the main loop
// or keep its timer off for good.
void TQorvex_App::tick(LoopTimer& timer, const std::function<void()>& action) {
    timer.set_enabled(false);
    try {
        action();
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999, std::string("Excecao no timer: ") + error.what(),
                           kApplicationTitle);
    } catch (...) {
        p_LogEventoWindows(kServiceName, 999, "Excecao no timer", kApplicationTitle);
    }
    // Asked after the action, so a stop that arrives while it runs, perhaps through the action
    // itself, leaves the timer off.
    if (!controller_.v_FinalizarAplicacao.load() && !application_terminating()) {
        timer.set_enabled(true);
    }
}

void TQorvex_App::clean_progress() {
    tmLimpaPastaProgressosTxRx.set_enabled(false);
    // Replaces the one-second interval of the first run, which puts a clean-up right after the
    // start and then one an hour.
    tmLimpaPastaProgressosTxRx.set_interval(kHourly);
    try {
        clean_progress_folders(controller_.path_tray(), now());
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999, std::string("Excecao na limpeza: ") + error.what(),
                           kApplicationTitle);
    }
    tmLimpaPastaProgressosTxRx.set_enabled(true);
}

// Calls the start action directly instead of waiting for tmStartService, and returns only after
// the wait for the session threads.
void TQorvex_App::p_AtivaComoAplicacao() {
    tmStartServiceTimer();
    // The loop sleeps until the next timer or a wake-up; the final event wakes it.
    while (!controller_.take_final_event() && !application_terminating()) {
        // The limit of one second brings the loop back to its condition, so
        // application_terminating() is looked at even when no timer is due.
        loop_.run_once(milliseconds(1000));
    }
    // A stop handled inside a synchronised session body could not wait for it.
    controller_.p_EsperaFinalizacaoThreads();
}

} // namespace qorvex::agent
