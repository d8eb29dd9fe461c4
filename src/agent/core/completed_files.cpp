#include "agent/core/completed_files.h"

#include <mutex>
#include <unordered_map>

namespace qorvex::agent {
namespace {

// Far more than a folder holds between two activations; past it the oldest knowledge is simply
// dropped, and those files wait for the settle time as they would without it.
constexpr std::size_t kMaximo = 8192;

std::mutex& trava() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<std::string, platform::FileIdentity>& completos() {
    static std::unordered_map<std::string, platform::FileIdentity> mapa;
    return mapa;
}

} // namespace

void p_RegistraArquivoCompleto(const std::string& path, const platform::FileIdentity& identity) {
    std::lock_guard lock(trava());
    auto& mapa = completos();
    if (mapa.size() >= kMaximo) {
        mapa.clear();
    }
    mapa[path] = identity;
}

bool f_ArquivoCompletoDesde(const std::string& path, const platform::FileIdentity& identity) {
    std::lock_guard lock(trava());
    auto& mapa = completos();
    const auto it = mapa.find(path);
    if (it == mapa.end()) {
        return false;
    }
    if (it->second != identity) {
        mapa.erase(it);
        return false;
    }
    return true;
}

} // namespace qorvex::agent
