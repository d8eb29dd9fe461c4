#include "shared/piece_reader.h"

#include <cerrno>

#include "platform/sysinfo.h"
#include "shared/status_paths.h"
#include "shared/status_reading.h"

namespace qorvex {

namespace {

bool mesmo_arquivo(const platform::FileIdentity& a, const platform::FileIdentity& b) {
    // The change time is left out: it also moves when someone only changes the file's owner or
    // permissions, which is no restart.
    return a.inode == b.inode && a.device == b.device && a.size == b.size &&
           a.modified_ns == b.modified_ns;
}

} // namespace

std::string TLeitorPecas::f_NomePeca(const std::string& pasta, int n) const {
    return pasta + "/" + std::to_string(n) + kExtensaoPeca;
}

bool TLeitorPecas::f_Recomecar(const std::string& pasta) {
    if (v_ParteTratada > 0) {
        platform::FileIdentity atual;
        if (platform::file_identity(f_NomePeca(pasta, v_ParteTratada), atual) != 0 ||
            !mesmo_arquivo(atual, v_VrsArqTty)) {
            v_ParteTratada = 0;
        }
    }
    if (v_ParteTratada == 0) {
        v_VrsArqTty = {};
        return true;
    }
    return false;
}

TLeitorPecas::Resultado TLeitorPecas::f_ProximaPeca(const std::string& pasta, std::string& conteudo,
                                                    std::string& erro) {
    const std::string nome = f_NomePeca(pasta, v_ParteTratada + 1);
    platform::FileIdentity identidade;
    const int falha = platform::file_identity(nome, identidade);
    if (falha == ENOENT) {
        return Resultado::fim;
    }
    if (falha != 0) {
        erro =
            nome + ": " +
            (falha == EINVAL ? std::string("não é um arquivo comum") : platform::error_text(falha));
        return Resultado::erro;
    }
    if (static_cast<std::uint64_t>(identidade.size) > kMaximoPeca) {
        // Taken as read, so the pieces after it still show; the operator is told.
        erro = nome + ": " + std::to_string(identidade.size) + " bytes, ignorada";
        conteudo.clear();
        ++v_ParteTratada;
        v_VrsArqTty = identidade;
        return Resultado::erro;
    }
    // Only a regular file, and never more than the limit even if it grows meanwhile: a FIFO or a
    // device in a piece's place must neither block nor flood the window.
    const StatusRead leitura = read_status_bytes(nome, kMaximoPeca);
    if (!leitura.ok()) {
        // A piece that vanished between the look and the read was taken by a restart, which the
        // next refresh notices.
        erro = leitura.error.empty() ? nome + ": " + platform::error_text(ENOENT) : leitura.error;
        return Resultado::erro;
    }
    conteudo = leitura.text;
    ++v_ParteTratada;
    // The identity from before the read: if the file was replaced meanwhile, the next refresh
    // sees another file and reads the session again.
    v_VrsArqTty = identidade;
    return Resultado::lida;
}

} // namespace qorvex
