#pragma once

// Opening a session on the network service through a client control, reusing the session the
// control already has open when it was opened with the same logon. Written against the control's
// members (NomeModulo ... SessaoAberta, cfgServidor, cfgPortaTcp, f_AbreSessao, f_FechaSessao), so
// any control with them can be used.

#include <exception>
#include <functional>
#include <string>

#include "shared/error_table.h"
#include "shared/message_pump.h"
#include "shared/system_info.h"

namespace qorvex::agent {

// What the last logon of the process used, to recognise a session that can be reused.
struct LastQuorvanelLogon {
    std::string v_UltContexto;
    std::string v_UltUsuario;
    std::string v_UltSenha;
    std::string v_UltServidor;
    int v_UltPorta = 0;
    std::string v_UltCfg;
    int v_UltimoResultAbreSessao = 0;
};

struct QuorvanelLogon {
    std::string v_NomeCfgQuorvanel;
    std::string v_ContextoQuorvanelLogon;
    std::string v_UsuarioQuorvanelLogon;
    std::string v_SenhaQuorvanelLogon;
    bool v_VisualizarStatus = false;
    bool v_VisualizarProgresso = false;
};

inline constexpr int kResultadoExcecaoLogon = 98;

// Configures the control, then: 0 at once when its open session was opened with this logon, on
// this server and port, with this configuration file; otherwise closes any open session and logs
// on. The caller holds the controller's v_CsAX. Errors give 98 and a line to log_error.
template <typename Control>
int open_quorvanel_session(Control& api, const QuorvanelLogon& logon, LastQuorvanelLogon& last,
                           const std::string& module_name,
                           const std::function<void(const std::string&)>& log_error,
                           const char* error_prefix) {
    try {
        api.NomeModulo = module_name;
        api.VersaoModuloCliente = f_VersaoPrograma();
        api.ArqConfigPadrao = logon.v_NomeCfgQuorvanel;
        api.RecarregaConfig = true;
        api.StatusVisivel = logon.v_VisualizarStatus;
        api.ProgressoVisivel = logon.v_VisualizarProgresso;
        const std::string chave = logon.v_NomeCfgQuorvanel + '\n' + logon.v_ContextoQuorvanelLogon +
                                  '\n' + logon.v_UsuarioQuorvanelLogon + '\n' +
                                  logon.v_SenhaQuorvanelLogon;
        bool mesma = false;
        if constexpr (requires { api.v_ChaveLogon; }) {
            // A control kept for the next file knows its own logon; the process's last one may
            // be another task's.
            mesma = api.v_ChaveLogon == chave;
            api.v_ChaveLogon.clear();
        } else {
            mesma = logon.v_ContextoQuorvanelLogon == last.v_UltContexto &&
                    logon.v_UsuarioQuorvanelLogon == last.v_UltUsuario &&
                    logon.v_SenhaQuorvanelLogon == last.v_UltSenha &&
                    api.cfgServidor == last.v_UltServidor && api.cfgPortaTcp == last.v_UltPorta &&
                    logon.v_NomeCfgQuorvanel == last.v_UltCfg;
        }
        if (api.SessaoAberta && mesma) {
            if constexpr (requires { api.v_ChaveLogon; }) {
                api.v_ChaveLogon = chave;
            }
            return 0;
        }
        if (api.SessaoAberta) {
            api.f_FechaSessao();
            pump_messages();
        }
        if constexpr (requires { api.UltimaMsgErroTcp; }) {
            api.UltimaMsgErroTcp.clear(); // the reason below is this logon's, not an earlier one's
        }
        const int result =
            api.f_AbreSessao(logon.v_ContextoQuorvanelLogon, logon.v_UsuarioQuorvanelLogon,
                             logon.v_SenhaQuorvanelLogon);
        last.v_UltimoResultAbreSessao = result;
        if constexpr (requires { api.v_ChaveLogon; }) {
            if (result == 0) {
                api.v_ChaveLogon = chave;
            }
        }
        last.v_UltContexto = logon.v_ContextoQuorvanelLogon;
        last.v_UltUsuario = logon.v_UsuarioQuorvanelLogon;
        last.v_UltSenha = logon.v_SenhaQuorvanelLogon;
        last.v_UltServidor = api.cfgServidor;
        last.v_UltPorta = api.cfgPortaTcp;
        last.v_UltCfg = logon.v_NomeCfgQuorvanel;
        if constexpr (requires { api.RecusaConfianca; }) {
            if (result != 0 && api.RecusaConfianca) {
                log_error("Sessão Quorvanel recusada: certificado do servidor " + api.cfgServidor +
                          ":" + std::to_string(api.cfgPortaTcp) + " recusado (" +
                          api.UltimaMsgErroTcp +
                          "); para confiar neste servidor, indique a CA que emitiu seu "
                          "certificado em CaArquivo ou fixe sua chave pública em "
                          "PinChavePublica, seção Conexao de " +
                          (logon.v_NomeCfgQuorvanel.empty() ? std::string("QuorvanelApi.ini")
                                                            : logon.v_NomeCfgQuorvanel));
            }
        }
        bool trust_refused = false;
        if constexpr (requires { api.RecusaConfianca; }) {
            trust_refused = api.RecusaConfianca;
        }
        if (result != 0 && !trust_refused) {
            // The result code alone ("Erro Conexão não efetuada") does not say where or as whom.
            std::string line = "Sessão Quorvanel não aberta: servidor " + api.cfgServidor + ":" +
                               std::to_string(api.cfgPortaTcp) + ", usuário " +
                               logon.v_UsuarioQuorvanelLogon + ", contexto " +
                               logon.v_ContextoQuorvanelLogon + ": " + f_TextoErro(result);
            if constexpr (requires { api.UltimaMsgErroTcp; }) {
                if (!api.UltimaMsgErroTcp.empty()) {
                    line += " (" + api.UltimaMsgErroTcp + ")";
                }
            }
            log_error(line);
        }
        return result;
    } catch (const std::exception& error) {
        log_error(std::string(error_prefix) + error.what());
        return kResultadoExcecaoLogon;
    }
}

} // namespace qorvex::agent
