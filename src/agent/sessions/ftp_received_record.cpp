#include "agent/sessions/ftp_received_record.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/atomic_write.h"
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
    std::string texto;
    if (platform::read_whole_file(v_Arquivo, texto) != 0) {
        return;
    }
    std::istringstream linhas(texto);
    std::string linha;
    if (!std::getline(linhas, linha) || linha != v_Servidor) {
        // Another server or folder now: what was received there says nothing about this one.
        v_Alterado = true;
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
        e.v_Nome = linha.substr(t2 + 1);
        v_Entradas.push_back(std::move(e));
    }
}

bool TRegistroRecebidosFtp::f_Contem(const transports::TFtpListItem& v_Item) const {
    return std::any_of(v_Entradas.begin(), v_Entradas.end(), [&](const Entrada& e) {
        return e.v_Nome == v_Item.FileName && e.v_Tamanho == v_Item.Size &&
               e.v_Data == v_Item.ModifiedDate;
    });
}

bool TRegistroRecebidosFtp::f_Adiciona(const transports::TFtpListItem& v_Item) {
    std::erase_if(v_Entradas, [&](const Entrada& e) { return e.v_Nome == v_Item.FileName; });
    v_Entradas.push_back({v_Item.FileName, v_Item.Size, v_Item.ModifiedDate});
    v_Alterado = true;
    return f_Escreve();
}

void TRegistroRecebidosFtp::p_Remove(const std::string& v_Nome) {
    v_Alterado |=
        std::erase_if(v_Entradas, [&](const Entrada& e) { return e.v_Nome == v_Nome; }) > 0;
}

bool TRegistroRecebidosFtp::f_Grava(const transports::TIdFTPListItems& v_Lista) {
    v_Alterado |= std::erase_if(v_Entradas, [&](const Entrada& e) {
                      return std::none_of(v_Lista.begin(), v_Lista.end(),
                                          [&](const transports::TFtpListItem& item) {
                                              return item.FileName == e.v_Nome;
                                          });
                  }) > 0;
    return !v_Alterado || f_Escreve();
}

bool TRegistroRecebidosFtp::f_Escreve() {
    std::string texto = v_Servidor + "\n";
    for (const Entrada& e : v_Entradas) {
        // The shortest text that reads back as the same number, whatever the locale.
        char data[64];
        const auto fim = std::to_chars(data, data + sizeof(data), e.v_Data).ptr;
        texto +=
            std::to_string(e.v_Tamanho) + "\t" + std::string(data, fim) + "\t" + e.v_Nome + "\n";
    }
    f_CriaPastas(f_Pasta(v_Arquivo));
    if (platform::replace_file_contents(v_Arquivo, texto, kModo) != 0) {
        return false;
    }
    v_Alterado = false;
    return true;
}

} // namespace qorvex::agent
