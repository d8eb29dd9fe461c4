#pragma once

// Starting and stopping the agent's service with the service monitor's, in the monitoring
// window's order and with its questions and texts, for any front end: the window asks its
// questions in dialogs, the web console as answers the browser confirms.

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
};

struct ServiceActionOutcome {
    bool done = false;                 // what was asked for happened
    std::string message;               // status panel 2 / the answer's message
    std::vector<std::string> warnings; // what the window shows in warning boxes
};

class ServiceActions {
public:
    // `pause` waits that long while the service gets there (the window keeps painting meanwhile).
    using Pause = std::function<void(std::chrono::milliseconds)>;

    ServiceActions(ServiceControl& services, ServiceActionSettings settings, Pause pause);

    // The question a stop asks first: "Confirma desativação do serviço?" when the service side
    // is stopped, "Confirma encerramento do tratador?" for an agent running as an application.
    std::string stop_question(bool alive);

    ServiceActionOutcome start();
    // Only after the question was answered yes.
    ServiceActionOutcome stop(bool alive);

private:
    ServiceStatus state(const std::string& name);
    int start_one(const std::string& name);
    int stop_one(const std::string& name);
    int change(const std::string& name, bool start);
    std::string why() const;
    ServiceActionOutcome request_application_stop();

    ServiceControl& services_;
    ServiceActionSettings settings_;
    Pause pause_;
    std::string permission_text_;
    std::string refusal_text_;
};

inline constexpr const char* kStopServiceQuestion = "Confirma desativação do serviço?";
inline constexpr const char* kStopApplicationQuestion = "Confirma encerramento do tratador?";
inline constexpr const char* kQuestionTitle = "Atenção";

} // namespace qorvex
