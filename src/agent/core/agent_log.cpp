/*
 * Builds one dated line from a message and appends it to the file, its daily copy or both; the
 * error log takes the same path, up to twice. A folder or write failure is reported from append,
 * so callers get no result to check.
 */
#include "agent/core/agent_log.h"

#include "agent/core/agent_identity.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/event_log.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {
namespace {

void append(const std::string& arquivo, const std::string& linha) {
    int code = f_CriaPastas(f_Pasta(arquivo)) ? 0 : 5;
    if (code == 0) {
        code = f_GravaLinha(arquivo, linha);
    }
    if (code != 0) {
        p_LogEventoWindows(kServiceName, code,
                           "Erro ao gravar log " + arquivo + ", mensagem=" + linha, kDisplayName);
    }
}

} // namespace

void p_Log(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog) {
    std::string texto = mensagem;
    // Control bytes become '|' so a message stays on one line: "a\r\nb" is written as "a||b". The
    // cast keeps bytes from 128 up, negative where char is signed, from being replaced.
    for (char& c : texto) {
        if (static_cast<unsigned char>(c) < 32) {
            c = '|';
        }
    }
    // One clock reading serves the line and the daily folder, so they agree at midnight.
    const TDateTime agora = now();
    const std::string linha = format_date_time(agora, kFormatoDataHora) + " : " + texto;
    if (v_FormaGeracaoLog == 0 || v_FormaGeracaoLog == 2) {
        const std::string diaria = f_ComBarra(f_Pasta(arquivo)) +
                                   format_date_time(agora, "yyyy/mm/dd") + "/" +
                                   f_NomeArquivo(arquivo);
        append(diaria, linha);
    }
    if (v_FormaGeracaoLog == 1 || v_FormaGeracaoLog == 2) {
        append(arquivo, linha);
    }
}

void p_LogErros(const t_CfgMonGenerico& cfg, const std::string& mensagem) {
    if (cfg.v_GeraLogErros && !cfg.v_ArqLogErros.empty()) {
        p_Log(cfg.v_ArqLogErros, mensagem, cfg.v_FormaGeracaoLog);
    }
    // Independent of the full log's switch; mode 1 keeps it to a single file.
    if (cfg.v_GeraLogErrosParcial && !cfg.v_ArqLogErros.empty()) {
        const std::string parcial = f_ComBarra(f_Pasta(cfg.v_ArqLogErros)) + "LogParcial/" +
                                    f_NomeArquivo(cfg.v_ArqLogErros);
        p_Log(parcial, mensagem, 1);
    }
}

} // namespace qorvex::agent
