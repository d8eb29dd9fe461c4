#pragma once

#include <optional>
#include <string>

#include "quorvanel/envelope.h"

namespace qorvex::quorvanel {

// The control's configuration file (`ArqConfigPadrao`), an INI file:
//
//   [Conexao]  Servidor, PortaTcp (7443), Tls (Sim), CaArquivo (PEM file of trusted
//              authorities), PinChavePublica ("sha256//<base64>" of the server's public key),
//              TempoConexao (seconds, 15), TempoInatividade (seconds without progress, 60)
//   [Cifragem] TipoCript (0 or 1, for sending), ChaveEnvio (key name), ArquivoChaves (file
//              with section [Chaves] name=64 hex digits; default "QuorvanelChaves.ini" beside
//              the configuration file)
//
// Keys are secrets: the key file is used only when neither its group nor others may read it.
struct ClientConfig {
    std::string file;
    std::string server;
    int port = 7443;
    bool tls = true;
    std::string ca_file;
    std::string pinned_key;
    int connect_seconds = 15;
    int idle_seconds = 60;
    int send_crypt = 0;
    std::string send_key;
    std::string key_file;
    // Why the file cannot be used (a port out of range, naming section, key and value); empty
    // when it can. No connection is tried while it is set.
    std::string invalid;
};

// Where a configuration name leads: an empty name is "QuorvanelApi.ini", a name without a
// folder lives in $XDG_CONFIG_HOME/quorvanel (or ~/.config/quorvanel).
std::string config_path(const std::string& name);

ClientConfig load_client_config(const std::string& name);

// The key of that name from the configured key file. nullopt with why set when it is missing
// or the file is open to other users.
std::optional<CipherKey> load_key(const ClientConfig& config, const std::string& name,
                                  std::string& why);

} // namespace qorvex::quorvanel
