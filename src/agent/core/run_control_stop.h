#pragma once

// The stop requests an agent in application mode finds in its run-control file.

#include <cstdint>
#include <string>

namespace qorvex::agent {

enum class StopRequest {
    none,
    all_instances, // "Executar"/"Finalizar" = "SIM"
    this_instance, // "Executar" + instance suffix / "Finalizar" = "SIM"
    service,       // "Servico"/"Finalizar" = "SIM", more than 5000 ms after "EncerrarEm"
};

// Reads the file (missing values are "NÃO", compared in upper case). A "Servico" request counts
// only when "EncerrarEm" holds a tick count that `now_tick` passed by more than 5000 ms; without
// it (or with a value that is not a number) the request waits.
StopRequest find_stop_request(const std::string& run_control_file, int instance,
                              std::uint64_t now_tick);

// Writes "Finalizar" = "NÃO" in the sections given, clearing requests left from an earlier run.
void clear_stop_requests(const std::string& run_control_file, bool service_and_run,
                         int instance_section);

inline constexpr int kNoInstanceSection = -1;

} // namespace qorvex::agent
