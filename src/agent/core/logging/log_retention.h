#pragma once

// Retention of the logs set aside. A log is never shortened while it is written: at 1 GiB it is
// renamed aside (name + ".#GB#" + date) and a new one begins, and in the modes that keep daily
// copies each day's lines go to the folder of the log + "yyyy/mm/dd/". Those copies are only read
// from then on, so the upkeep removes them by age and by their total size, oldest first. The log
// itself and today's copy are never touched, nor anything that is not a regular file named after
// one of the logs, nor what a link leads to.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qorvex::agent {

// 0 or less for either: no limit of that kind.
struct LimitesLogsAfastados {
    std::int64_t max_age_days = 30;
    std::int64_t max_bytes = 8192LL * 1024 * 1024;
};

struct PodaLogs {
    std::vector<std::string> removidos;
    std::int64_t bytes_removidos = 0;
    std::vector<std::string> falhas; // "path: reason"
};

struct DiaLocal {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The copies set aside of the logs named (full paths; empty ones ignored), today being hoje in
// local time and agora the file system's clock now.
PodaLogs p_PodaLogsAfastados(const std::vector<std::string>& logs,
                             const LimitesLogsAfastados& limites, DiaLocal hoje,
                             std::filesystem::file_time_type agora);

} // namespace qorvex::agent
