#include "agent/sessions/interrupted_receptions.h"

#include <filesystem>
#include <system_error>

#include "shared/file_mask.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;

// The name the network control gives the file it is receiving.
constexpr const char* kMascaraTemporario = ".qvx-*.part";

// Taken when the program is loaded: whatever was last written before this moment was written by
// an earlier run.
const fs::file_time_type kInicioProcesso = fs::file_time_type::clock::now();

} // namespace

std::vector<std::string> f_RemoveRecepcoesInterrompidas(const std::string& pasta) {
    std::vector<std::string> removidos;
    std::error_code ec;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        std::error_code e;
        if (!it->is_regular_file(e) ||
            !matches_file_mask(it->path().filename().string(), kMascaraTemporario)) {
            continue;
        }
        const auto escrito = fs::last_write_time(it->path(), e);
        if (!e && escrito < kInicioProcesso && fs::remove(it->path(), e)) {
            removidos.push_back(it->path().string());
        }
    }
    return removidos;
}

} // namespace qorvex::agent
