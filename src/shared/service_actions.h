#pragma once

// Starting and stopping the agent's service with the service monitor's, in the monitoring
// window's order and with its questions and texts, for any front end: the window asks its
// questions in dialogs and shows its warnings in boxes, the web console answers them to the
// browser. The front end passes in how to wait, speak and beep.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/service_control.h"

namespace qorvex {

struct ServiceActionSettings {
    std::string agent_service;
    std::string monitor_service; // empty: none
    // Where an agent running as an application reads its stop request.
    std::string run_control_file;
    // How long a start or stop may stay pending before the outcome is told as it stands.
    std::chrono::milliseconds pending_limit{120000};
    // Appended to the text for an agent that does not signal into the run-control file: how
    // this front end is pointed at the agent's file.
    std::string run_control_hint;
};

struct ServiceActionHooks {
    // Waits that long while a service gets there (the window keeps painting meanwhile).
    std::function<void(std::chrono::milliseconds)> pause;
    // The running text of the status panel ("Ativando servico ... Aguarde...").
    std::function<void(const std::string&)> message;
    // What the window shows at once in a warning box.
    std::function<void(const std::string&)> warning;
    std::function<void()> beep;
    // Each state learnt from the service manager.
    std::function<void(const std::string& service, const ServiceStatus&)> queried;
    std::function<std::uint64_t()> tick;
};

struct ServiceActionOutcome {
    bool done = false;                 // what was asked for happened
    std::string message;               // the outcome in one text; empty when all went well
    std::vector<std::string> warnings; // every warning, in the order given
};

// What a stop will do, decided from the agent service's state before the question is asked:
// the answer is to that question, whatever the state is by then.
struct StopPlan {
    std::string question;
    int state = kServiceManagerUnavailable;
    bool application = false; // the agent runs as an application: the stop request in the file
};

inline constexpr const char* kStopServiceQuestion = "Confirma desativação do serviço?";
inline constexpr const char* kStopApplicationQuestion = "Confirma encerramento do tratador?";
inline constexpr const char* kQuestionTitle = "Atenção";

class ServiceActions {
public:
    ServiceActions(ServiceControl& services, ServiceActionSettings settings,
                   ServiceActionHooks hooks);

    ServiceActionOutcome start();
    StopPlan plan_stop(bool alive);
    // Only after the plan's question was answered yes.
    ServiceActionOutcome stop(const StopPlan& plan);
    // "Finalizar" = "SIM" in the run-control file's sections (the service's too when asked), if
    // the agent signals into that file at all.
    ServiceActionOutcome request_application_stop(bool also_service_section);
    // The agent signals its activity into the run-control file the requests are written to.
    bool agent_uses_run_control() const;

private:
    ServiceStatus state(const std::string& name);
    int start_one(const std::string& name);
    int stop_one(const std::string& name);
    int change(const std::string& name, bool start);
    std::string why() const;
    void say(const std::string& text);
    void warn(ServiceActionOutcome& outcome, const std::string& text);
    void beep();

    ServiceControl& services_;
    ServiceActionSettings settings_;
    ServiceActionHooks hooks_;
    std::string permission_text_;
    std::string refusal_text_;
};

} // namespace qorvex
