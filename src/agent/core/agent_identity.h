#pragma once

// How the agent names itself to the service manager, the system log and the operator.

#include "shared/service_names.h"

namespace qorvex::agent {

inline constexpr const char* kServiceName = kAgentServiceName;
inline constexpr const char* kServiceUnitName = "Qorvex_Srvc.service";
inline constexpr const char* kDisplayName = "Quorvanel (Agente Tratador de Arquivos)";
inline constexpr const char* kApplicationTitle = "Quorvanel - Agente Tratador de Arquivos";
// The configuration program, started from the agent's own folder by "/C".
inline constexpr const char* kConfigProgramName = "qorvex-config";

} // namespace qorvex::agent
