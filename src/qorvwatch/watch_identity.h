#pragma once

// How the service monitor names itself, what it watches and how often.

#include <chrono>

#include "shared/service_names.h"

namespace qorvex::qorvwatch {

inline constexpr const char* kServiceName = kMonitorServiceName;
inline constexpr const char* kDisplayName =
    "Qorvex - Monitor do Serviço Quorvanel Tratador de Arquivos";
inline constexpr const char* kWatchedServiceName = kAgentServiceName;

inline constexpr std::chrono::milliseconds kCheckPeriod{5000};
// Between the stop and the start of a restart.
inline constexpr std::chrono::milliseconds kRestartPause{1000};

// Tests shorten the check period with this variable (milliseconds, 1 or more); nothing else
// sets it, and without it the period is kCheckPeriod.
inline constexpr const char* kCheckPeriodVariable = "QORVEX_WATCH_CHECK_MS";
// And the age at which a tick counts as stale (milliseconds), so a hung agent is seen in seconds.
inline constexpr const char* kRestartLimitVariable = "QORVEX_WATCH_STALE_MS";
// The agent's service when it is not "Qorvex_Srvc": the template's monitor names its instance.
inline constexpr const char* kWatchedServiceVariable = "QORVEX_WATCHED_SERVICE";

} // namespace qorvex::qorvwatch
