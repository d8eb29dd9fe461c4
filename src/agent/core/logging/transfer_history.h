#pragma once

// The agent's transfer history (shared/history): each audit line also becomes a row of the
// history database in the data folder, so that "what happened to this file" is one query. The
// history is a convenience beside the audit log, never a condition of a transfer: a row that
// cannot be written is reported once, and the work goes on.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "quorvanel/audit_text.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_writer.h"

namespace qorvex::agent {

// The row of an audit line written at time_ms. FTP kinds' connection becomes the peer
// "protocol://user@server:port"; numbers that are not numbers are left out.
history::HistoryRecord f_RegistroHistorico(const quorvanel::AuditFields& campos,
                                           std::int64_t time_ms);

// Now, in ms since the Unix epoch.
std::int64_t f_AgoraMs();

class THistoricoTransferencias {
public:
    explicit THistoricoTransferencias(std::string path) : path_(std::move(path)) {}

    // Adds the audit line's row, opening the database first when needed. The text to put in
    // the error log when this changes whether rows are written (the first failure, the first
    // row written after failures), else nullopt.
    std::optional<std::string> p_Grava(const quorvanel::AuditFields& campos);
    // The upkeep's pruning; the error text when it failed.
    std::optional<std::string> p_Poda(const history::HistoryLimits& limits);
    void close() { writer_.close(); }
    const std::string& path() const { return path_; }

private:
    bool open_if_needed();
    std::string path_;
    history::HistoryWriter writer_;
    std::mutex open_mutex_;
    std::mutex state_mutex_;
    bool failing_ = false;
};

} // namespace qorvex::agent
