#include "agent/core/logging/transfer_history.h"

#include <charconv>
#include <chrono>

namespace qorvex::agent {

namespace {

std::int64_t number_of(const std::string& text) {
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

} // namespace

std::int64_t f_AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

history::HistoryRecord f_RegistroHistorico(const quorvanel::AuditFields& campos,
                                           std::int64_t time_ms) {
    history::HistoryRecord r;
    r.time_ms = time_ms;
    std::string protocol;
    std::string server;
    std::string port;
    std::string user;
    for (const quorvanel::AuditField& campo : campos) {
        const std::string& k = campo.key;
        const std::string& v = campo.value;
        if (k == "task") {
            r.task = v;
        } else if (k == "kind") {
            r.kind = v;
        } else if (k == "op") {
            r.op = v;
        } else if (k == "file") {
            r.file = v;
        } else if (k == "isn") {
            r.isn = number_of(v);
        } else if (k == "control") {
            r.control = number_of(v);
        } else if (k == "context") {
            r.context = v;
        } else if (k == "sender") {
            r.sender = v;
        } else if (k == "recipient") {
            r.recipient = v;
        } else if (k == "size") {
            // An FTP line can carry the local size and then the bytes sent: the last one holds.
            r.size = number_of(v);
        } else if (k == "sha256") {
            r.sha256 = v;
        } else if (k == "duration_ms") {
            r.duration_ms = number_of(v);
        } else if (k == "code") {
            r.code = static_cast<int>(number_of(v));
        } else if (k == "reason") {
            r.reason = v;
        } else if (k == "after") {
            r.after = v;
        } else if (k == "protocol") {
            protocol = v;
        } else if (k == "server") {
            server = v;
        } else if (k == "port") {
            port = v;
        } else if (k == "user") {
            user = v;
        } else if (k == "remote") {
            r.remote = v;
        }
    }
    if (!server.empty()) {
        r.peer = (protocol.empty() ? "ftp" : protocol) + "://" + (user.empty() ? "" : user + "@") +
                 server + (port.empty() ? "" : ":" + port);
    }
    return r;
}

bool THistoricoTransferencias::open_if_needed() {
    std::lock_guard lock(open_mutex_);
    return writer_.is_open() || writer_.open(path_);
}

std::optional<std::string> THistoricoTransferencias::p_Grava(const quorvanel::AuditFields& campos) {
    const history::HistoryRecord record = f_RegistroHistorico(campos, f_AgoraMs());
    const bool written = open_if_needed() && writer_.add(record);
    std::lock_guard lock(state_mutex_);
    if (written == !failing_) {
        return std::nullopt;
    }
    failing_ = !written;
    if (written) {
        return "Histórico de transferências " + path_ + " gravado novamente.";
    }
    return "Histórico de transferências " + path_ + " não gravado (" + writer_.error() +
           "): as transferências continuam, as linhas de auditoria seguem em Auditoria.log.";
}

std::optional<std::string> THistoricoTransferencias::p_Poda(const history::HistoryLimits& limits) {
    if (!open_if_needed()) {
        return std::nullopt; // the next row reports it
    }
    if (!writer_.prune(limits, f_AgoraMs()).ok) {
        return "Histórico de transferências " + path_ + " não reduzido: " + writer_.error();
    }
    return std::nullopt;
}

} // namespace qorvex::agent
