#pragma once

// Transfer-progress files: what the network-service control reports while a file moves, kept as
// one small INI file per transfer for the panels.

#include <string>

#include "shared/status_paths.h"

namespace qorvex::agent {

// The file of a progress report ("Tr", "ServerIP", "ServerPort", "Contexto", "UsrLogon", "ISN"
// lines of key=value): in the status root's upload or download progress folder, named
// f_IpParaHex(ServerIP) + port in 4 hex digits + "!" + Contexto + "!" + UsrLogon + "!" + ISN,
// URL-encoded, + ".PFT". Empty when "Tr" is neither "Upload" nor "Download".
std::string f_ArquivoProgresso(const TPathTray& paths, const std::string& relato);

// Writes the report there as section "Progresso" with its lines as delivered, replacing the whole
// file at once. True when written or when there is nothing to write; on failure `erro` says why.
bool p_GravaArquivoProgresso(const TPathTray& paths, const std::string& relato, std::string& erro);

} // namespace qorvex::agent
