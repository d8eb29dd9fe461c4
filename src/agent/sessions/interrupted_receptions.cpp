#include "agent/sessions/interrupted_receptions.h"

#include <filesystem>
#include <system_error>

#include "platform/untrusted_file.h"
#include "quorvanel/names.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;

// Taken when the program is loaded: whatever was last written before this moment was written by
// an earlier run.
const std::int64_t kInicioProcesso = platform::file_clock_now_ns();

} // namespace

std::vector<std::string> f_RemoveRecepcoesInterrompidas(const std::string& pasta) {
    std::vector<std::string> removidos;
    std::error_code ec;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        // Only the control's own temporaries: a name no received file can have, a regular file
        // itself (no link), of this user, last written before this process began.
        const std::string caminho = it->path().string();
        platform::FileIdentity id;
        if (!quorvanel::is_reception_temporary_name(it->path().filename().string()) ||
            platform::entry_identity(caminho, id) != platform::UntrustedStatus::ok ||
            !platform::owned_by_this_user(caminho) || id.modified_ns >= kInicioProcesso) {
            continue;
        }
        std::error_code e;
        if (fs::remove(it->path(), e)) {
            removidos.push_back(caminho);
        }
    }
    return removidos;
}

} // namespace qorvex::agent
