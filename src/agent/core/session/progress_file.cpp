#include "agent/core/session/progress_file.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/atomic_write.h"
#include "shared/files.h"
#include "shared/ini_document.h"
#include "shared/system_info.h"
#include "shared/text_escape.h"
#include "shared/text_hex.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

constexpr const char* kSecaoProgresso = "Progresso";

// "[Progresso]" and the report's lines, each without its line end.
std::vector<std::string> linhas_do_relato(const std::string& relato) {
    std::vector<std::string> linhas{std::string("[") + kSecaoProgresso + "]"};
    std::size_t inicio = 0;
    // A final line end adds no empty line, while an empty line in the middle is kept: "a", an
    // empty line and "b" with a line end give three entries, not four.
    while (inicio < relato.size()) {
        std::size_t fim = relato.find('\n', inicio);
        if (fim == std::string::npos) {
            fim = relato.size();
        }
        std::string linha = relato.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r') {
            linha.pop_back();
        }
        linhas.push_back(std::move(linha));
        inicio = fim + 1;
    }
    return linhas;
}

std::string juntar(const std::vector<std::string>& linhas) {
    std::string text;
    for (const std::string& linha : linhas) {
        text += linha;
        text += "\r\n";
    }
    return text;
}

// The file of a report already written as the file's text.
std::string arquivo_do_texto(const TPathTray& paths, const std::string& texto) {
    const IniDocument doc = IniDocument::parse(texto);
    const std::string pasta = paths.f_DirProgresso(doc.read(kSecaoProgresso, "Tr", ""));
    if (pasta.empty()) {
        return {};
    }
    const std::int64_t porta = parse_int64(doc.read(kSecaoProgresso, "ServerPort", "")).value_or(0);
    const std::string nome = f_IpParaHex(doc.read(kSecaoProgresso, "ServerIP", "")) +
                             f_HexPalavra(static_cast<std::uint16_t>(porta)) + "!" +
                             doc.read(kSecaoProgresso, "Contexto", "") + "!" +
                             doc.read(kSecaoProgresso, "UsrLogon", "") + "!" +
                             doc.read(kSecaoProgresso, "ISN", "");
    return pasta + "/" + f_CodificaUrl(nome, "") + ".PFT";
}

} // namespace

std::string f_ArquivoProgresso(const TPathTray& paths, const std::string& relato) {
    return arquivo_do_texto(paths, juntar(linhas_do_relato(relato)));
}

bool p_GravaArquivoProgresso(const TPathTray& paths, const std::string& relato, std::string& erro) {
    const std::string texto = juntar(linhas_do_relato(relato));
    const std::string arquivo = arquivo_do_texto(paths, texto);
    if (arquivo.empty()) {
        return true;
    }
    // Only the panels read it, and every transfer rewrites it: no flush to wait for.
    const auto grava = [&] {
        return platform::replace_file_contents(arquivo, texto, 0644, platform::Flush::rename_only);
    };
    // The folder almost always exists: it is made only when the write finds it missing.
    int code = grava();
    if (code == ENOENT || code == ENOTDIR) {
        f_CriaPastas(arquivo.substr(0, arquivo.rfind('/')));
        code = grava();
    }
    if (code != 0) {
        erro = arquivo + ": " + f_MensagemErroSistema(code);
        return false;
    }
    return true;
}

} // namespace qorvex::agent
