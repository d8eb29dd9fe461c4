#include "agent/sessions/refused_entry.h"

#include <mutex>
#include <set>
#include <tuple>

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

bool f_RecusaNova(const std::string& path) {
    // Kept small: a folder flooded with links is named again rather than held in memory.
    constexpr std::size_t kMaximo = 4096;
    static std::mutex v_Guarda;
    static std::set<std::tuple<std::string, std::uint64_t, std::uint64_t, std::int64_t>> v_Vistas;
    platform::FileIdentity id;
    platform::entry_identity(path, id);
    std::lock_guard lock(v_Guarda);
    if (v_Vistas.size() >= kMaximo) {
        v_Vistas.clear();
    }
    return v_Vistas.emplace(path, id.device, id.inode, id.changed_ns).second;
}

bool f_EntradaRecusada(const std::string& path) {
    platform::FileIdentity identity;
    const auto status = platform::entry_identity(path, identity);
    return status == platform::UntrustedStatus::link ||
           status == platform::UntrustedStatus::not_regular;
}

} // namespace qorvex::agent
