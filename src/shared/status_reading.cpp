#include "shared/status_reading.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_read.h"
#include "shared/activity_liveness.h"
#include "shared/status_paths.h"
#include "shared/system_info.h"
#include "shared/text_numbers.h"
#include "shared/utf8.h"

namespace qorvex {
namespace {

StatusReadOutcome outcome_of(int error) {
    switch (error) {
    case 0:
        return StatusReadOutcome::read;
    case ENOENT:
        return StatusReadOutcome::missing;
    case EACCES:
    case EPERM:
        return StatusReadOutcome::denied;
    case ENODEV:
    case EISDIR:
        return StatusReadOutcome::not_regular;
    case EFBIG:
        return StatusReadOutcome::too_large;
    default:
        return StatusReadOutcome::failed;
    }
}

std::string reason_of(int error, std::size_t limit) {
    switch (error) {
    case ENODEV:
        return "não é um arquivo comum";
    case EFBIG:
        return "maior que " + std::to_string(limit) + " bytes";
    case EACCES:
    case EPERM:
        return "sem permissão";
    default:
        return f_MensagemErroSistema(error);
    }
}

} // namespace

StatusRead read_status_bytes(const std::string& file, std::size_t limit) {
    StatusRead result;
    const int error = platform::read_regular_file(file, limit, result.text);
    result.outcome = outcome_of(error);
    if (error != 0 && error != ENOENT) {
        result.error = file + ": " + reason_of(error, limit);
    }
    return result;
}

StatusIni read_status_ini(const std::string& file) {
    StatusRead bytes = read_status_bytes(file, kStatusFileLimit);
    StatusIni result;
    result.outcome = bytes.outcome;
    result.error = std::move(bytes.error);
    if (bytes.ok()) {
        result.document = IniDocument::parse(bytes.text);
    }
    return result;
}

AgentLiveness read_agent_liveness(const std::string& monitor_file, std::uint64_t now_ms) {
    const StatusIni monitor = read_status_ini(monitor_file);
    AgentLiveness result;
    result.outcome = monitor.outcome;
    result.error = monitor.error;
    const std::string stored = monitor.document.read(kSecaoMonitor, kChaveMonitorTick, "0");
    const std::int64_t value = std::max<std::int64_t>(parse_int64(stored).value_or(0), 0);
    result.last_tick =
        static_cast<std::uint64_t>(value) > now_ms ? 0 : static_cast<std::uint64_t>(value);
    result.alive = monitor_sees_agent_alive(stored, now_ms);
    return result;
}

std::string cut_display_line(std::string_view line, std::size_t limit) {
    if (line.size() <= limit) {
        return std::string(line); // no more bytes than characters allowed: nothing to cut
    }
    const std::size_t end = utf8_offset(line, limit);
    if (end >= line.size()) {
        return std::string(line);
    }
    return std::string(line.substr(0, end)) + " …";
}

} // namespace qorvex
