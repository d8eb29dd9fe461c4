#include "agent/sessions/transfer_audit.h"

#include <utility>

namespace qorvex::agent {

quorvanel::AuditFields f_CamposQuorvanel(const quorvanel::TQuorvanelAPIX& api,
                                         const std::string& destino) {
    quorvanel::AuditFields campos;
    if (api.IsnArquivo > 0) {
        campos.push_back({"isn", std::to_string(api.IsnArquivo)});
        campos.push_back({"control", std::to_string(api.NumControle)});
    }
    if (!api.Contexto.empty()) {
        campos.push_back({"context", api.Contexto});
    }
    if (!api.UsuarioOrigem.empty()) {
        campos.push_back({"sender", api.UsuarioOrigem});
    }
    const std::string& recipient = destino.empty() ? api.UsuarioDestino : destino;
    if (!recipient.empty()) {
        campos.push_back({"recipient", recipient});
    }
    if (api.Tamanho64 > 0 || !api.Sha256Arquivo.empty()) {
        campos.push_back({"size", std::to_string(api.Tamanho64)});
    }
    if (!api.Sha256Arquivo.empty()) {
        campos.push_back({"sha256", api.Sha256Arquivo});
    }
    return campos;
}

std::string f_AposOpAuditoria(const t_CfgMovAposOp& cfg, const std::string& v_MsgErr) {
    if (!v_MsgErr.empty()) {
        return "failed:" + v_MsgErr;
    }
    switch (cfg.v_Acao) {
    case auNada:
        return "kept";
    case auMove:
        return "moved:" + cfg.v_Caminho;
    case auExclui:
        return "deleted";
    default:
        return "renamed";
    }
}

quorvanel::AuditFields f_LinhaAuditoriaArquivo(const std::string& op, const std::string& arquivo,
                                               const quorvanel::AuditFields& campos, int codigo,
                                               const std::string& motivo, const std::string& apos,
                                               std::chrono::steady_clock::time_point inicio) {
    quorvanel::AuditFields linha{{"op", op}, {"file", arquivo}};
    linha.insert(linha.end(), campos.begin(), campos.end());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - inicio);
    linha.push_back({"duration_ms", std::to_string(ms.count())});
    linha.push_back({"code", std::to_string(codigo)});
    if (codigo != 0 && !motivo.empty()) {
        linha.push_back({"reason", motivo});
    }
    if (!apos.empty()) {
        linha.push_back({"after", apos});
    }
    return linha;
}

TAuditoriaArquivo::TAuditoriaArquivo(TTratSessao& sessao, std::string tarefa, std::string op,
                                     std::string arquivo, const TQrvResult* slot)
    : v_Arquivo(std::move(arquivo)), v_Sessao(sessao), v_Tarefa(std::move(tarefa)),
      v_Op(std::move(op)), v_Slot(slot) {}

void TAuditoriaArquivo::p_Ftp(const T_CfgFtp& cfg) {
    static constexpr const char* kProtocolos[] = {"ftp", "ftps", "sftp"};
    const auto protocolo = static_cast<std::size_t>(cfg.v_Protocolo);
    v_Campos.push_back(
        {"protocol", protocolo < 3 ? kProtocolos[protocolo] : std::to_string(cfg.v_Protocolo)});
    v_Campos.push_back({"server", cfg.v_ServidorFTP});
    v_Campos.push_back({"port", std::to_string(cfg.v_FtpPort)});
    v_Campos.push_back({"user", cfg.v_UserNameFtp});
}

void TAuditoriaArquivo::p_Remoto(const std::string& caminho, std::int64_t tamanho) {
    if (!caminho.empty()) {
        v_Campos.push_back({"remote", caminho});
    }
    if (tamanho >= 0) {
        v_Campos.push_back({"size", std::to_string(tamanho)});
    }
}

TAuditoriaArquivo::~TAuditoriaArquivo() {
    try {
        if (v_Slot != nullptr) {
            v_Codigo = v_Slot->Result();
            v_Motivo = v_Slot->MsgAdicional();
        }
        v_Sessao.f_LinhaAuditoria(v_Tarefa,
                                  f_LinhaAuditoriaArquivo(v_Op, v_Arquivo, v_Campos, v_Codigo,
                                                          v_Motivo, v_Apos, v_Inicio));
    } catch (...) {
        // An audit line never ends the work on a file; the writer reports what it cannot write.
    }
}

} // namespace qorvex::agent
