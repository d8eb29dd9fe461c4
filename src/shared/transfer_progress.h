#pragma once

// The transfers under way, from the progress files the agent writes into its status root while the
// network-service control moves a file (one ".PFT" file per transfer, section "Progresso"), read
// the way status_reading.h reads the other status files: regular files only, bounded reads.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/status_paths.h"

namespace qorvex {

struct TransferProgress {
    std::string direction; // "Upload" or "Download": the folder it was found in
    std::string file;      // "Arquivo": the file's name
    std::int64_t isn = -1;
    std::int64_t size = -1;    // "Tamanho", bytes; -1 unknown
    std::int64_t done = -1;    // "Transferido", bytes; -1 unknown
    std::int64_t age_ms = 0;   // since the file was last written, the last progress report
    std::string progress_file; // its path
};

// The transfers whose progress file does not say "Op=Finalizado", newest report first. now_ns is
// the file system's clock (platform::file_clock_now_ns).
std::vector<TransferProgress> read_transfers_in_progress(const TPathTray& paths,
                                                         std::int64_t now_ns);

// "1234/5000 bytes (24.7%)", or the bytes alone when the size is not known.
std::string transfer_progress_text(const TransferProgress& transfer);

} // namespace qorvex
