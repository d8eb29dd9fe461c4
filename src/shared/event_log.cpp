#include "shared/event_log.h"

#include "platform/system_log.h"

namespace qorvex {

std::string event_log_text(int category, const std::string& message, const std::string& title) {
    return title + ": Codigo do erro=" + std::to_string(category) + ". " + message;
}

void p_LogEventoWindows(const std::string& source, int category, const std::string& message,
                        const std::string& title) {
    try {
        platform::system_log_error(source, event_log_text(category, message, title));
    } catch (...) {
        // The last resort of error reporting has nowhere left to report its own failure.
    }
}

void p_LogEventoOuErroPadrao(const std::string& source, int category, const std::string& message,
                             const std::string& title) {
    try {
        const std::string text = event_log_text(category, message, title);
        if (!platform::system_log_error(source, text)) {
            platform::standard_error_line(source, text);
        }
    } catch (...) {
        // As above: nowhere left to report.
    }
}

} // namespace qorvex
