/*
 * Checks the run-control file for stop requests and resets them. The two immediate requests are
 * tested before the delayed service request, so the delay matters only when neither of them is
 * present. Clearing writes the same value that the check assumes for a missing key.
 */
#include "agent/core/run_control_stop.h"

#include "shared/activity_constants.h"
#include "shared/activity_settings.h"
#include "shared/ini.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

constexpr std::int64_t kServiceStopDelayMs = 5000;

// Only the text from the file is converted, so "sim" counts too, but kRunControlYes must itself be
// in upper case.
bool asks_stop(const IniDocument& doc, const std::string& section) {
    return to_upper(doc.read(section, kRunControlStopKey, kRunControlNo)) == kRunControlYes;
}

} // namespace

StopRequest find_stop_request(const std::string& run_control_file, int instance,
                              std::uint64_t now_tick) {
    // One reading of the file for the whole check: it runs every 5 s for the life of the agent.
    const IniDocument doc = ini_snapshot(run_control_file);
    if (asks_stop(doc, kRunControlRunSection)) {
        return StopRequest::all_instances;
    }
    if (asks_stop(doc, run_control_section(instance))) {
        return StopRequest::this_instance;
    }
    if (!asks_stop(doc, kRunControlServiceSection)) {
        return StopRequest::none;
    }
    // Signed arithmetic keeps a stop time still ahead as a negative difference; unsigned
    // subtraction would wrap to a huge one and stop at once.
    const auto now = static_cast<std::int64_t>(now_tick);
    // Falling back to now makes the difference 0, which never exceeds the delay.
    const std::string stored =
        doc.read(kRunControlServiceSection, kRunControlStopAtKey, std::to_string(now));
    const std::int64_t stop_at = parse_int64(stored).value_or(now);
    // The comparison is strict: with now at 20000, a stop time of 15000 still waits and 14999
    // stops the service.
    return now - stop_at > kServiceStopDelayMs ? StopRequest::service : StopRequest::none;
}

void clear_stop_requests(const std::string& run_control_file, bool service_and_run,
                         int instance_section) {
    // The sections are changed within a single update of the file; kNoInstanceSection leaves the
    // instance sections untouched.
    ini_update(run_control_file, [&](IniDocument& doc) {
        if (service_and_run) {
            doc.set(kRunControlServiceSection, kRunControlStopKey, kRunControlNo);
            doc.set(kRunControlRunSection, kRunControlStopKey, kRunControlNo);
        }
        if (instance_section != kNoInstanceSection) {
            doc.set(run_control_section(instance_section), kRunControlStopKey, kRunControlNo);
        }
    });
}

} // namespace qorvex::agent
