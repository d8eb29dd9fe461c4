#include "agent/sessions/ftp_received_record.h"

#include <charconv>
#include <sstream>
#include <unordered_set>

#include "platform/atomic_write.h"
#include "platform/durable_files.h"
#include "platform/file_append.h"
#include "platform/file_read.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {

namespace {

// Only the agent reads it; it names the server's files.
constexpr unsigned kModo = 0600;

} // namespace

TRegistroRecebidosFtp::TRegistroRecebidosFtp(std::string arquivo, std::string servidor)
    : v_Arquivo(std::move(arquivo)), v_Servidor(std::move(servidor)) {}

void TRegistroRecebidosFtp::p_Carrega() {
    v_Entradas.clear();
    v_Alterado = false;
    v_Acrescentavel = false;
    std::string texto;
    if (platform::read_whole_file(v_Arquivo, texto) != 0) {
        return;
    }
    // A line cut by a crash would swallow the next one added: then the record is written whole.
    v_Acrescentavel = !texto.empty() && texto.back() == '\n';
    std::istringstream linhas(texto);
    std::string linha;
    if (!std::getline(linhas, linha) || linha != v_Servidor) {
        // Another server or folder now: what was received there says nothing about this one.
        v_Alterado = true;
        v_Acrescentavel = false;
        return;
    }
    while (std::getline(linhas, linha)) {
        const std::size_t t1 = linha.find('\t');
        const std::size_t t2 = t1 == std::string::npos ? t1 : linha.find('\t', t1 + 1);
        if (t2 == std::string::npos) {
            continue;
        }
        Entrada e;
        const char* inicio = linha.data();
        if (std::from_chars(inicio, inicio + t1, e.v_Tamanho).ec != std::errc{} ||
            std::from_chars(inicio + t1 + 1, inicio + t2, e.v_Data).ec != std::errc{}) {
            continue;
        }
        v_Entradas[linha.substr(t2 + 1)] = e;
    }
}

bool TRegistroRecebidosFtp::f_Contem(const transports::TFtpListItem& v_Item) const {
    const auto achada = v_Entradas.find(v_Item.FileName);
    return achada != v_Entradas.end() && achada->second.v_Tamanho == v_Item.Size &&
           achada->second.v_Data == v_Item.ModifiedDate;
}

bool TRegistroRecebidosFtp::f_Adiciona(const transports::TFtpListItem& v_Item) {
    const Entrada e{v_Item.Size, v_Item.ModifiedDate};
    v_Entradas[v_Item.FileName] = e;
    if (!v_Acrescentavel) {
        v_Alterado = true;
        return f_Escreve();
    }
    // One line at the end, its later lines win on reading: a folder of many files received in
    // one run costs a line each, not the whole record each.
    return platform::append_to_file(v_Arquivo, f_Linha(v_Item.FileName, e), kModo) == 0 &&
           platform::sync_file(v_Arquivo);
}

void TRegistroRecebidosFtp::p_Remove(const std::string& v_Nome) {
    v_Alterado |= v_Entradas.erase(v_Nome) > 0;
}

bool TRegistroRecebidosFtp::f_Grava(const transports::TIdFTPListItems& v_Lista) {
    std::unordered_set<std::string> v_Listados;
    for (const transports::TFtpListItem& item : v_Lista) {
        v_Listados.insert(item.FileName);
    }
    v_Alterado |= std::erase_if(v_Entradas, [&](const auto& entrada) {
                      return !v_Listados.contains(entrada.first);
                  }) > 0;
    return !v_Alterado || f_Escreve();
}

bool TRegistroRecebidosFtp::f_Escreve() {
    std::string texto = v_Servidor + "\n";
    for (const auto& [v_Nome, e] : v_Entradas) {
        texto += f_Linha(v_Nome, e);
    }
    f_CriaPastas(f_Pasta(v_Arquivo));
    if (platform::replace_file_contents(v_Arquivo, texto, kModo) != 0) {
        return false;
    }
    v_Alterado = false;
    v_Acrescentavel = true;
    return true;
}

std::string TRegistroRecebidosFtp::f_Linha(const std::string& v_Nome, const Entrada& e) {
    // The shortest text that reads back as the same number, whatever the locale.
    char data[64];
    const auto fim = std::to_chars(data, data + sizeof(data), e.v_Data).ptr;
    return std::to_string(e.v_Tamanho) + "\t" + std::string(data, fim) + "\t" + v_Nome + "\n";
}

} // namespace qorvex::agent
