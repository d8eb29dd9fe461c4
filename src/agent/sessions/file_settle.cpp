#include "agent/sessions/file_settle.h"

#include <algorithm>
#include <cstdint>

#include "agent/core/completed_files.h"
#include "platform/open_for_writing.h"

namespace qorvex::agent {

bool f_ArquivoEstavel(const std::string& path, int v_Segundos) {
    platform::FileIdentity id;
    if (platform::entry_file_identity(path, id) != 0) {
        return true;
    }
    // A file closed after writing (or moved in) and untouched since needs no settle time; the
    // open-for-writing test below still catches a second writer.
    if (v_Segundos > 0 && !f_ArquivoCompletoDesde(path, id)) {
        const std::int64_t v_UltimaEscrita = std::max(id.modified_ns, id.changed_ns);
        const std::int64_t v_Idade = platform::file_clock_now_ns() - v_UltimaEscrita;
        // A stamp ahead of the clock counts as just written: the file waits until it is past.
        if (v_Idade < std::int64_t{v_Segundos} * 1'000'000'000) {
            return false;
        }
    }
    return !platform::open_for_writing(path);
}

std::optional<platform::FileIdentity> f_IdentidadeArquivo(const std::string& path) {
    platform::FileIdentity id;
    if (platform::entry_file_identity(path, id) != 0) {
        return std::nullopt;
    }
    return id;
}

bool f_MudouDuranteEnvio(const std::string& path,
                         const std::optional<platform::FileIdentity>& v_Antes) {
    const auto v_Depois = f_IdentidadeArquivo(path);
    // An identity missing on either side counts as a change, so doubt leads to another send.
    return !v_Antes || !v_Depois || *v_Antes != *v_Depois;
}

std::string f_LinhaAlteradoDuranteEnvio(const std::string& path) {
    return "Arquivo alterado durante o envio, será enviado novamente: " + path;
}

} // namespace qorvex::agent
