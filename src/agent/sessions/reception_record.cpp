#include "agent/sessions/reception_record.h"

#include <charconv>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/atomic_write.h"
#include "platform/file_read.h"
#include "shared/files.h"
#include "shared/text.h"

namespace qorvex::agent {
namespace {

// Lines "+ISN<TAB>path" (recorded) and "-ISN" (confirmed). Past this size the file is written
// anew with the open entries only, so it stays about as long as the receptions awaiting a mark.
constexpr std::size_t kTamanhoCompacta = 64 * 1024;

// One agent per data folder; its per-file threads share the files.
std::mutex g_registros;

using Entradas = std::map<std::int64_t, std::string>;

Entradas f_Le(const std::string& arquivo) {
    Entradas entradas;
    std::string texto;
    if (platform::read_whole_file(arquivo, texto) != 0) {
        return entradas;
    }
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) {
            fim = texto.size();
        }
        std::string_view linha(texto.data() + inicio, fim - inicio);
        inicio = fim + 1;
        if (!linha.empty() && linha.back() == '\r') {
            linha.remove_suffix(1);
        }
        if (linha.size() < 2 || (linha[0] != '+' && linha[0] != '-')) {
            continue;
        }
        const std::size_t tab = linha.find('\t');
        std::int64_t isn = 0;
        const std::string_view numero =
            linha.substr(1, tab == std::string_view::npos ? std::string_view::npos : tab - 1);
        const auto [fim_numero, erro] =
            std::from_chars(numero.data(), numero.data() + numero.size(), isn);
        if (erro != std::errc() || fim_numero != numero.data() + numero.size() || isn < 1) {
            continue;
        }
        if (linha[0] == '-') {
            entradas.erase(isn);
        } else if (tab != std::string_view::npos) {
            entradas[isn] = std::string(linha.substr(tab + 1));
        }
    }
    return entradas;
}

// The path serves the log lines only: a control character in it cannot break the line.
std::string f_Linha(std::int64_t isn, std::string caminho) {
    for (char& c : caminho) {
        if (static_cast<unsigned char>(c) < 32) {
            c = '|';
        }
    }
    return "+" + std::to_string(isn) + "\t" + caminho;
}

} // namespace

TRegistroRecepcoes::TRegistroRecepcoes(const std::string& data_folder,
                                       const std::string& v_IdTarefa)
    : arquivo_(data_folder + "Recepcoes/" + f_NomeValido(v_IdTarefa) + ".lst") {}

std::optional<std::string> TRegistroRecepcoes::f_Caminho(std::int64_t isn) const {
    const std::lock_guard lock(g_registros);
    const Entradas entradas = f_Le(arquivo_);
    const auto it = entradas.find(isn);
    if (it == entradas.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool TRegistroRecepcoes::f_Registra(std::int64_t isn, const std::string& caminho) const {
    const std::lock_guard lock(g_registros);
    bool pasta_falhou = false;
    return f_GravaLinhaCriandoPasta(arquivo_, f_Linha(isn, caminho), pasta_falhou, true) == 0;
}

void TRegistroRecepcoes::p_Confirma(std::int64_t isn) const {
    const std::lock_guard lock(g_registros);
    if (f_TamanhoArquivo(arquivo_) < static_cast<std::int64_t>(kTamanhoCompacta)) {
        // Not flushed: a confirmation lost to a crash only makes a later offer of the file, which
        // the service no longer makes once marked, be marked once more.
        f_GravaLinha(arquivo_, "-" + std::to_string(isn));
        return;
    }
    Entradas entradas = f_Le(arquivo_);
    entradas.erase(isn);
    std::string texto;
    for (const auto& [numero, caminho] : entradas) {
        texto += f_Linha(numero, caminho) + "\r\n";
    }
    platform::replace_file_contents(arquivo_, texto, kModoArquivoTexto);
}

} // namespace qorvex::agent
