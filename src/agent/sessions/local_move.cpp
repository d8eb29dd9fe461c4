/*
 * Moves a file without replacing an existing destination: an exclusive rename comes first, then a
 * copy followed by removal of the original.
 */
#include "agent/sessions/local_move.h"

#include <filesystem>
#include <system_error>

#include "platform/durable_files.h"
#include "shared/files.h"

namespace qorvex::agent {

bool f_ApagaArquivo(const std::string& arquivo) {
    std::error_code erro;
    // remove returns false for an absent file too, so the second test makes that a success.
    return std::filesystem::remove(arquivo, erro) || !f_ArquivoExiste(arquivo);
}

bool f_MoveSemSubstituir(const std::string& origem, const std::string& destino) {
    bool existe = false;
    if (platform::rename_no_replace(origem, destino, existe)) {
        return true;
    }
    if (existe || f_ArquivoExiste(destino) || f_CopiaArquivo(origem, destino) != 0) {
        return false;
    }
    f_ApagaArquivo(origem);
    return true;
}

} // namespace qorvex::agent
