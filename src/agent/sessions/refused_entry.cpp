#include "agent/sessions/refused_entry.h"

#include "platform/untrusted_file.h"

namespace qorvex::agent {

std::string f_MotivoRecusa(const std::string& path) {
    return "Recusado: não é um arquivo comum (link simbólico, pasta ou dispositivo) ou foi "
           "trocado após a listagem: " +
           path;
}

std::string f_LinhaCaminhoRecusado(const std::string& path) {
    return "!!! " + f_MotivoRecusa(path);
}

bool f_EntradaRecusada(const std::string& path) {
    platform::FileIdentity identity;
    const auto status = platform::entry_identity(path, identity);
    return status == platform::UntrustedStatus::link ||
           status == platform::UntrustedStatus::not_regular;
}

} // namespace qorvex::agent
