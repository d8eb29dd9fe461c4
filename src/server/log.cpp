/*
 * Writes log lines to standard error from several threads. log_line escapes its text first,
 * log_audit leaves that to audit_text, and both end in write_line, which puts the journal priority
 * or the time and a marker in front. log_mutex keeps lines whole and guards gmtime's shared
 * result; the quiet flag is atomic and read without it.
 */
#include "server/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/journal_stream.h"
#include "quorvanel/code_points.h"

namespace qorvex::server {

namespace {
std::mutex log_mutex;
std::atomic<bool> quiet{false};
} // namespace

std::string log_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto byte_escape = [&out](unsigned byte) {
        static constexpr char hex[] = "0123456789abcdef";
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t length = quorvanel::decode_utf8(text, i, cp);
        // Not well-formed UTF-8: one byte is escaped and decoding resumes at the next, so the byte
        // FF followed by "ab" becomes "\xffab".
        if (length == 0) {
            byte_escape(static_cast<unsigned char>(text[i++]));
            continue;
        }
        // Doubled so that typed text cannot pass for an escape: the four characters "\x0a" come
        // out as "\\x0a", a real line feed as "\x0a".
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp < 0x80 && quorvanel::is_hidden_code_point(cp)) {
            byte_escape(static_cast<unsigned>(cp));
        } else if (quorvanel::is_hidden_code_point(cp)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(cp));
            out += buffer;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

void set_log_quiet(bool q) {
    quiet = q;
}

namespace {

// text already escaped.
void write_line(const std::string& text, LogLevel level) {
    if (quiet) {
        return;
    }
    // Decided once, at the first line written while not quiet, and kept for the life of the
    // process.
    static const bool to_journal = platform::stderr_is_journal();
    if (to_journal) {
        std::lock_guard lock(log_mutex);
        // The level's numeric value is the priority the journal reads, so the enumerators cannot
        // be renumbered freely. The journal adds its own time.
        std::fprintf(stderr, "<%d>%s\n", static_cast<int>(level), text.c_str());
        std::fflush(stderr);
        return;
    }
    const char* marker = level == LogLevel::error     ? "error: "
                         : level == LogLevel::warning ? "warning: "
                                                      : "";
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    std::lock_guard lock(log_mutex);
    // gmtime under our lock: nothing else in the server calls it.
    utc = *std::gmtime(&now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(stderr, "%s quorvaneld: %s%s\n", stamp, marker, text.c_str());
    std::fflush(stderr);
}

} // namespace

void log_line(const std::string& text, LogLevel level) {
    write_line(log_escape(text), level);
}

void log_audit(const quorvanel::AuditFields& fields, LogLevel level) {
    // audit_text escapes each value itself, as log_escape would, and quotes it where needed.
    write_line(std::string(kAuditPrefix) + quorvanel::audit_text(fields), level);
}

} // namespace qorvex::server
