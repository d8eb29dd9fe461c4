#include "shared/piece_line.h"

#include "shared/status_paths.h"

namespace qorvex {

LinhaEvento f_AnalisaLinha(std::string_view linha) {
    LinhaEvento r;
    r.estruturada = linha.size() >= 23 && linha[2] == '/' && linha[5] == '/' && linha[22] == '[';
    if (!r.estruturada) {
        r.mensagem = linha;
        return r;
    }
    r.data = linha.substr(0, 19);
    const std::string_view resto = linha.substr(23);
    const std::size_t fim = resto.find(']');
    r.tarefa = resto.substr(0, fim);
    r.mensagem = fim == std::string_view::npos ? std::string_view{} : resto.substr(fim + 1);
    // The agent appends the marker at the very end; a message that merely mentions it somewhere
    // else is an ordinary event and must not lose its last characters.
    r.progresso = linha.ends_with(kMarcaProgresso) && r.mensagem.ends_with(kMarcaProgresso);
    if (r.progresso) {
        r.mensagem.remove_suffix(kTamanhoMarcaProgresso);
    }
    return r;
}

} // namespace qorvex
