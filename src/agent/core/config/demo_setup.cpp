/*
 * Builds the working folders and the configuration of a sending and a receiving agent that talk to
 * one service on loopback. write_demo_setup creates the folders, fills one task record per side
 * and hands each to f_GravaAgente, which writes the network settings, the general file and the
 * task file of that side. Each step returns an error text, and the first one that is not empty
 * ends the setup, leaving in place what was already written.
 */
#include "agent/core/config/demo_setup.h"

#include "agent/core/config/agent_config.h"
#include "shared/files.h"
#include "shared/ini.h"

namespace qorvex::agent {
namespace {

// Positions in the per-kind arrays of the general record, such as v_Ativar; they must match the
// order used there.
constexpr int kDownloads = 0;
constexpr int kUploads = 1;
constexpr const char* kTarefa = "DEMO";

// Gives every hour of every weekday the same cell, so activation does not depend on when the
// demonstration is run.
t_JanelasAtivacao f_SempreAberta() {
    t_JanelasAtivacao janelas{};
    for (auto& dia : janelas) {
        for (auto& hora : dia) {
            hora = {true, 0, 59, 0};
        }
    }
    return janelas;
}

// The network control's settings of one agent: the service on loopback over TLS, trusting the
// demo's own certificate.
bool f_GravaConfigControle(const std::string& arquivo, const DemoSetup& s) {
    // Each call is a write of its own and the chain stops at the first failure, so the keys before
    // it stay in the file.
    return f_GravaIni(arquivo, "Conexao", "Servidor", "127.0.0.1") &&
           f_GravaIni(arquivo, "Conexao", "PortaTcp", std::to_string(s.port)) &&
           f_GravaIni(arquivo, "Conexao", "Tls", "Sim") &&
           f_GravaIni(arquivo, "Conexao", "CaArquivo", s.ca_file);
}

// Writes everything one agent needs under its own data folder. v_IndTh is the one session kind it
// runs, and must be a valid index of v_Ativar since it is not checked.
std::string f_GravaAgente(const DemoSetup& s, const std::string& lado, int v_IndTh,
                          const std::string& usuario, const std::string& senha,
                          const t_CfgTarefaEspecifica& tarefa) {
    const std::string data = s.folder + "/" + lado + "/data/";
    if (!f_CriaPastas(data)) {
        return "cannot create " + data;
    }
    if (!f_GravaConfigControle(data + "QuorvanelApi.ini", s)) {
        return "cannot write " + data + "QuorvanelApi.ini";
    }
    AgentConfig config(data);
    config.p_CarregaConfiguracaoGenerica();
    // The published record is immutable, so the changes go into a copy, which the save below puts
    // in force. Fields not set here keep what the load gave: defaults in a new folder, stored
    // values when the setup is run again.
    t_CfgMonGenerico cfg = *config.v_CfgMonGenerico();
    // Cleared first so that only one kind stays active, even if an earlier general file had
    // enabled others.
    cfg.v_Ativar.fill(false);
    cfg.v_Ativar[static_cast<std::size_t>(v_IndTh)] = true;
    cfg.v_JanelasAtivacao.fill(f_SempreAberta());
    cfg.v_TempoDormeConsulta.fill(s.interval_ms);
    cfg.v_QtdMaxSimult.fill(s.slots);
    cfg.v_TarefasParalelo.fill(1);
    cfg.v_GeraLogErros = true;
    cfg.v_GeraLogEventos = true;
    cfg.v_SupMsgPrev = false;  // every step shows in the event logs
    cfg.v_FormaGeracaoLog = 1; // one log file each, not one a day
    cfg.v_ArqLogErros = data + "Erros.log";
    // One log for each position of the array: Eventos0.log, Eventos1.log and so on.
    for (std::size_t k = 0; k < cfg.v_ArqRelat.size(); ++k) {
        cfg.v_ArqRelat[k] = data + "Eventos" + std::to_string(k) + ".log";
    }
    cfg.v_NomeCfgQuorvanel = data + "QuorvanelApi.ini";
    cfg.v_ContextoQuorvanelLogon = s.context;
    cfg.v_UsuarioQuorvanelLogon = usuario;
    cfg.v_SenhaQuorvanelLogon = senha;
    // The general file goes first; if it fails, the task is not written.
    if (!config.p_RegravaConfiguracaoGenerica(cfg) ||
        !config.p_RegravaConfiguracaoEspecifica(kTarefa, tarefa)) {
        return "cannot write the configuration in " + data;
    }
    return {};
}

} // namespace

std::string write_demo_setup(const DemoSetup& s) {
    const std::string saida = s.folder + "/envia/saida";
    const std::string enviados = s.folder + "/envia/enviados";
    const std::string entrada = s.folder + "/recebe/entrada";
    for (const std::string& pasta : {saida, enviados, entrada}) {
        if (!f_CriaPastas(pasta)) {
            return "cannot create " + pasta;
        }
    }

    t_CfgTarefaEspecifica envio;
    envio.v_TarefaChave = kTarefa;
    envio.v_DescricaoTarefa = "Envia a pasta de saída";
    envio.v_ExecutarTxQuorvanel = true;
    envio.v_DiretorioUploads = saida;
    envio.v_UsarSubpastaTarefaUp = sbtNao;
    envio.v_RefArq = "*.*";
    envio.v_DestinoParaUpload = s.receiver;
    envio.v_DescricaoParaUpload = "demonstração";
    // Sent files move to enviados, which takes them out of the folder where new ones are dropped.
    envio.v_CfgMovAposOpUploadQrv = {auMove, "", enviados, 0};
    // A failure on the sending side returns before anything is written in the receiver's data
    // folder.
    if (std::string erro = f_GravaAgente(s, "envia", kUploads, s.sender, s.sender_password, envio);
        !erro.empty()) {
        return erro;
    }

    t_CfgTarefaEspecifica recepcao;
    recepcao.v_TarefaChave = kTarefa;
    recepcao.v_DescricaoTarefa = "Recebe na pasta de entrada";
    recepcao.v_ExecutarRxQuorvanel = true;
    recepcao.v_DiretorioDecifrados = entrada;
    recepcao.v_UsarSubpastaTarefaDn = sbtNao;
    // Every file for the receiver that it has not received yet, whatever its date.
    recepcao.v_FiltroDestino = s.receiver;
    recepcao.v_FiltroRefArq = "*";
    recepcao.v_FiltroStatusDest = 2;
    recepcao.v_FiltroFlagData = 6;
    recepcao.v_FiltroFlagDataExclusao = 6;
    return f_GravaAgente(s, "recebe", kDownloads, s.receiver, s.receiver_password, recepcao);
}

} // namespace qorvex::agent
