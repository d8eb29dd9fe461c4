#include "platform/system_log.h"

#include <mutex>
#include <syslog.h>

namespace qorvex::platform {
namespace {
std::mutex g_syslog_mutex;
} // namespace

void system_log_error(const std::string& ident, const std::string& text) {
    // openlog keeps the identifier pointer, and each entry may name another source, so opening,
    // writing and closing happen under one lock.
    const std::lock_guard lock(g_syslog_mutex);
    openlog(ident.empty() ? nullptr : ident.c_str(), LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", text.c_str());
    closelog();
}

} // namespace qorvex::platform
