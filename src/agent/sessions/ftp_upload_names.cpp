#include "agent/sessions/ftp_upload_names.h"

#include <cstring>
#include <random>

#include "shared/file_mask.h"

namespace qorvex::agent {

namespace {

constexpr std::size_t kDigitos = 8;

bool hexadecimal(const std::string& texto) {
    for (char c : texto) {
        if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string f_NomeEnvioTemporario(const std::string& v_Nome) {
    static constexpr char kHex[] = "0123456789abcdef";
    thread_local std::mt19937 gerador{std::random_device{}()};
    std::string aleatorio;
    for (std::size_t i = 0; i < kDigitos; ++i) {
        aleatorio += kHex[gerador() & 15U];
    }
    return "." + v_Nome + "." + aleatorio + kFimEnvioTemporario;
}

bool f_EhEnvioTemporario(const std::string& v_Listado, const std::string& v_Prefixo,
                         const std::string& v_Mascara) {
    const std::size_t fim = std::strlen(kFimEnvioTemporario);
    // ".", at least one character of name, ".", the digits, the ending.
    if (v_Listado.size() < 1 + 1 + 1 + kDigitos + fim || v_Listado.front() != '.' ||
        v_Listado.compare(v_Listado.size() - fim, fim, kFimEnvioTemporario) != 0) {
        return false;
    }
    const std::size_t ponto = v_Listado.size() - fim - kDigitos - 1;
    if (v_Listado[ponto] != '.' || !hexadecimal(v_Listado.substr(ponto + 1, kDigitos))) {
        return false;
    }
    const std::string v_Nome = v_Listado.substr(1, ponto - 1);
    if (v_Nome.compare(0, v_Prefixo.size(), v_Prefixo) != 0) {
        return false;
    }
    return matches_file_mask(v_Nome.substr(v_Prefixo.size()), v_Mascara);
}

} // namespace qorvex::agent
