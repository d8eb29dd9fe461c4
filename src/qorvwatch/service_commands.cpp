/*
 * Carries out a start or a stop as one sequence: query the state, settle the cases that need no
 * request, send the request, then wait for the pending state to pass. Both commands share
 * wait_while_pending and judge success by the last state it saw, not by the accepted request.
 * Exceptions from the service control are turned into a report and a false result.
 */
#include "qorvwatch/service_commands.h"

#include <exception>

#include "shared/processes.h"

namespace qorvex::qorvwatch {
namespace {

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

void tell(const Report& report, const std::string& text) {
    if (report) {
        report(text);
    }
}

} // namespace

// Rethrows the exception in flight to sort it by type. With none in flight the bare throw would
// end the process, so it may only be called while one is being handled.
std::string exception_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "?";
    }
}

int wait_while_pending(ServiceControl& control, const std::string& name, int pending,
                       const ServiceWaits& waits, StopEvent& stop,
                       const std::function<void()>& on_poll) {
    // The first look is delayed because a state read right after the request could still be the
    // old one, which would end the loop before the change had begun.
    stop.wait_for(waits.settle);
    int state = control.query(name).state;
    // With the default waits this gives up after about 181 seconds: 1 to settle and 180 polls of
    // 1. The result may therefore still be the pending state, and callers must compare it with the
    // state they want.
    for (int polls = 0; state == pending && polls < waits.max_polls && !stop.signalled(); ++polls) {
        if (on_poll) {
            on_poll();
        }
        stop.wait_for(waits.poll);
        state = control.query(name).state;
    }
    return state;
}

bool start_service(ServiceControl& control, const std::string& name, const Report& report,
                   const ServiceWaits& waits, StopEvent& stop) {
    const auto say = [&report](const std::string& text) { tell(report, text); };
    try {
        say("Comandado start service " + quoted(name) + "...");
        if (name.empty()) {
            say("Faltou o nome do servico.");
            return false;
        }
        const int state = control.query(name).state;
        if (state == kServiceManagerUnavailable) {
            p_Bipe();
            say("Nao existe suporte a services nesta plataforma");
            return false;
        }
        if (state == kServiceMissing) {
            say("Service não instalado: " + name);
            return false;
        }
        // Already running counts as success and sends no request. The remaining states, stopped as
        // well as pending or paused, go on to the start request.
        if (state == kServiceRunning) {
            say("Service ja esta rodando: " + name);
            return true;
        }
        const ServiceRequest request = control.start(name);
        if (!request.accepted) {
            say("Erro na reinicializacao do serviço: " + name + ". " + request.error);
            return false;
        }
        // False covers more than a slow start: a service that fell back to stopped, or a wait cut
        // short by the stop event, ends here too.
        if (wait_while_pending(control, name, kServiceStartPending, waits, stop) !=
            kServiceRunning) {
            say("Service ainda sendo inicializado: " + name);
            return false;
        }
        return true;
    } catch (...) {
        say(name + ": Excecao em start service internamente: " + exception_text());
        return false;
    }
}

bool stop_service(ServiceControl& control, const std::string& name, const Report& report,
                  const ServiceWaits& waits, StopEvent& stop) {
    const auto say = [&report](const std::string& text) { tell(report, text); };
    try {
        say("Comandado stop service " + quoted(name) + "...");
        if (name.empty()) {
            say("Faltou o nome do servico.");
            return false;
        }
        const int state = control.query(name).state;
        if (state == kServiceManagerUnavailable) {
            say("Erro suporte a services nao disponivel");
            return false;
        }
        if (state == kServiceMissing) {
            say("Erro Service Nao Instalado: " + name);
            return false;
        }
        // A stop is requested only from the running state. Already stopped is success; a service
        // in some other state, such as start pending, is left alone and gives false.
        if (state != kServiceRunning) {
            return state == kServiceStopped;
        }
        const ServiceRequest request = control.stop(name);
        if (!request.accepted) {
            say("Erro: Parando servico " + name + ". " + request.error);
            return false;
        }
        if (wait_while_pending(control, name, kServiceStopPending, waits, stop) !=
            kServiceStopped) {
            say("Service parando: " + name);
            return false;
        }
        return true;
    } catch (...) {
        say(name + ": Excecao em stop service internamente " + exception_text());
        return false;
    }
}

} // namespace qorvex::qorvwatch
