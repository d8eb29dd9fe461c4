/*
 * Reports state to systemd through sd_notify, whose result is ignored so that a failed notice does
 * not disturb the service.
 */
#include "platform/service_notify.h"

#include <cstdlib>
#include <systemd/sd-daemon.h>

namespace qorvex::platform {

void notify_service_ready() {
    // The 0 keeps NOTIFY_SOCKET in the environment, which later notices need.
    sd_notify(0, "READY=1");
}

void notify_service_stopping() {
    sd_notify(0, "STOPPING=1");
}

void notify_service_status(const std::string& text) {
    const std::string message = "STATUS=" + text;
    sd_notify(0, message.c_str());
}

bool started_by_service_manager() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket != nullptr && *socket != '\0';
}

} // namespace qorvex::platform
