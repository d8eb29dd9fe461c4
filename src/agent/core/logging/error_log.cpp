/*
 * Passes an error message to p_Log for up to two files, each with its own switch.
 */
#include "agent/core/logging/error_log.h"

#include "agent/core/logging/log_writer.h"
#include "shared/paths.h"

namespace qorvex::agent {

std::string partial_error_log(const std::string& v_ArqLogErros) {
    return f_ComBarraSeNaoVazio(f_Pasta(v_ArqLogErros)) + "LogParcial/" +
           f_NomeArquivo(v_ArqLogErros);
}

void p_LogErros(const t_CfgMonGenerico& cfg, const std::string& mensagem) {
    // The partial log's path is derived from this one, so without it neither log is written.
    if (cfg.v_ArqLogErros.empty()) {
        return;
    }
    if (cfg.v_GeraLogErros) {
        p_Log(cfg.v_ArqLogErros, mensagem, cfg.v_FormaGeracaoLog);
    }
    if (cfg.v_GeraLogErrosParcial) {
        p_Log(partial_error_log(cfg.v_ArqLogErros), mensagem, kLogSoArquivo);
    }
}

} // namespace qorvex::agent
