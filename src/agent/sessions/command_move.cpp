#include "agent/sessions/command_move.h"

#include <filesystem>
#include <system_error>

#include "platform/durable_files.h"
#include "platform/file_info.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {

bool f_MoveArquivoComando(const std::string& origem, const std::string& destino) {
    bool exists = false;
    if (platform::rename_no_replace(origem, destino, exists)) {
        return true;
    }
    platform::FileInfo info;
    if (exists || platform::query_file(origem, info) != 0 || info.is_folder) {
        return false;
    }
    // Another file system: a copy under a name of its own beside the target, then the same
    // no-replace rename, so nobody sees half a file under the target's name.
    const std::string pasta = f_Pasta(destino);
    const std::string partial =
        f_NomeLivre(f_ComBarraSeNaoVazio(pasta) + "." + f_NomeArquivo(destino) + ".parcial");
    std::error_code error;
    if (f_CopiaArquivo(origem, partial) != 0 ||
        !platform::rename_no_replace(partial, destino, exists)) {
        std::filesystem::remove(partial, error);
        return false;
    }
    // The copy itself is on the disk; its final name must be too before the original goes, or a
    // crash may leave the file only under the partial name nobody looks for.
    if (!platform::sync_folder(pasta.empty() ? "." : pasta) ||
        !std::filesystem::remove(origem, error)) {
        std::filesystem::remove(destino, error);
        return false;
    }
    return true;
}

} // namespace qorvex::agent
