#pragma once

// The transfers the agent reports in its status root while the network-service control moves a
// file (one ".PFT" file per transfer, section "Progresso"), read the way status_reading.h reads
// the other status files: regular files only, never through a link, bounded reads, and a bounded
// number of entries looked at, so a folder of hostile size cannot hold up a refresh.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/status_paths.h"

namespace qorvex {

struct TransferProgress {
    std::string direction; // "Upload" or "Download": the folder it was found in
    std::string file;      // "Arquivo": the file's name
    std::int64_t isn = -1;
    std::int64_t size = -1;       // "Tamanho", bytes; -1 unknown
    std::int64_t done = -1;       // "Transferido", bytes; -1 unknown
    bool finished = false;        // "Op=Finalizado"
    int result = 0;               // "Resultado": the code the transfer ended with, 0 when none
    std::string context;          // "Contexto"
    std::string user;             // "UsrLogon"
    std::string server;           // "ServerIP:ServerPort"
    std::int64_t modified_ns = 0; // the file's last write, the last progress report
    std::int64_t age_ms = 0;      // since then
    std::string progress_file;    // its path
};

// Entries looked at per folder, whatever they are.
inline constexpr std::size_t kMaxProgressEntries = 5000;

// Every progress report, finished ones included, newest first, at most limit of them; a file that
// cannot be read is left out. now_ns is the file system's clock (platform::file_clock_now_ns).
std::vector<TransferProgress> read_transfer_progress(const TPathTray& paths, std::int64_t now_ns,
                                                     std::size_t limit = kMaxProgressEntries * 2);

// The same, less the finished ones.
std::vector<TransferProgress> read_transfers_in_progress(const TPathTray& paths,
                                                         std::int64_t now_ns);

// "1234/5000 bytes (24.7%)", or the bytes alone when the size is not known.
std::string transfer_progress_text(const TransferProgress& transfer);

} // namespace qorvex
