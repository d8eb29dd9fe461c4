#include "agent/sessions/upload_scan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "shared/file_mask.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/text_case.h"

namespace qorvex::agent {
namespace {

// A blank setting, or a lone dot, matches no file, so a rule without its first extension holds
// nothing back.
bool f_MesmaExtensao(const std::string& nome, const std::string& extensao) {
    std::string esperada = extensao;
    if (!esperada.empty() && esperada.front() == '.') {
        esperada.erase(0, 1);
    }
    return !esperada.empty() && to_upper(f_Extensao(nome)) == to_upper(esperada);
}

std::string f_SemPonto(const std::string& extensao) {
    return !extensao.empty() && extensao.front() == '.' ? extensao.substr(1) : extensao;
}

} // namespace

std::optional<std::vector<std::string>> f_ArquivosDaPasta(const std::string& pasta,
                                                          const std::string& mascara,
                                                          std::vector<std::string>* v_Recusados) {
    std::error_code erro;
    std::filesystem::directory_iterator it(pasta, erro);
    if (erro) {
        return std::nullopt;
    }
    std::vector<std::string> nomes;
    for (const std::filesystem::directory_iterator fim; it != fim; it.increment(erro)) {
        if (erro) {
            return std::nullopt;
        }
        const std::string nome = it->path().filename().string();
        if (!matches_file_mask(nome, mascara)) {
            continue;
        }
        // The entry itself: a link is judged as a link, not as what it leads to.
        std::error_code tipo;
        const auto estado = it->symlink_status(tipo);
        if (tipo || std::filesystem::is_directory(estado)) {
            continue;
        }
        if (std::filesystem::is_regular_file(estado)) {
            nomes.push_back(nome);
        } else if (v_Recusados != nullptr) {
            v_Recusados->push_back(nome);
        }
    }
    std::sort(nomes.begin(), nomes.end());
    if (v_Recusados != nullptr) {
        std::sort(v_Recusados->begin(), v_Recusados->end());
    }
    return nomes;
}

bool f_PastaContem(const std::string& pasta, const std::string& nome) {
    if (f_ArquivoExiste(f_ComBarra(pasta) + nome)) {
        return true;
    }
    // The exact lookup can miss on a case-sensitive file system, hence this slower pass. A folder
    // that cannot be read counts as not holding the name.
    const std::string procurado = to_upper(nome);
    std::error_code erro;
    for (std::filesystem::directory_iterator it(pasta, erro), fim; !erro && it != fim;
         it.increment(erro)) {
        if (to_upper(it->path().filename().string()) == procurado) {
            return true;
        }
    }
    return false;
}

std::string f_MotivoParaNaoEnviar(const std::string& pasta, const std::string& nome,
                                  const t_CfgTarefaEspecifica& c) {
    const std::string base = f_NomeSemExtensao(nome);
    // With first extension txt and second .lck, pedido.txt waits while pedido.lck is in the
    // folder; the rule below is the reverse and waits until the companion appears.
    if (c.v_NaoEnviarSe && f_MesmaExtensao(nome, c.v_Ext1NaoEnvSe)) {
        const std::string ext2 = f_SemPonto(c.v_Ext2NaoEnvSe);
        if (f_PastaContem(pasta, base + "." + ext2)) {
            return "Arquivo " + nome + " não será enviado antes do " + base + "." + ext2 +
                   " ser tratado...";
        }
    }
    if (c.v_EnviarSe && f_MesmaExtensao(nome, c.v_Ext1EnvSe)) {
        const std::string ext2 = f_SemPonto(c.v_Ext2EnvSe);
        if (!f_PastaContem(pasta, base + "." + ext2)) {
            return "Arquivo " + nome + " não será enviado antes do " + base + "." + ext2 +
                   " ser colocado nesse diretório de saída...";
        }
    }
    return {};
}

} // namespace qorvex::agent
