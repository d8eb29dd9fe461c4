#include "agent/core/logging/log_writer.h"

#include <exception>

#include "agent/core/agent_identity.h"
#include "shared/datetime_text.h"
#include "shared/event_log.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {
namespace {

// The system-log category of a folder that cannot be created.
constexpr int kErroPasta = 5;

void report(const std::string& arquivo, const std::string& linha, int code,
            const std::string& excecao = {}) {
    std::string texto = "Erro ao gravar log " + arquivo + ", mensagem=" + linha;
    if (!excecao.empty()) {
        texto += ", Exceção=" + excecao;
    }
    p_LogEventoWindows(kServiceName, code, texto, kDisplayName);
}

void append(const std::string& arquivo, const std::string& linha) {
    try {
        bool pasta_falhou = false;
        const int code = f_GravaLinhaCriandoPasta(arquivo, linha, pasta_falhou);
        if (pasta_falhou) {
            report(arquivo, linha, kErroPasta);
            return;
        }
        if (code != 0) {
            report(arquivo, linha, code);
        }
    } catch (const std::exception& error) {
        report(arquivo, linha, 999, error.what());
    }
}

} // namespace

std::string one_line(std::string_view mensagem) {
    std::string texto(mensagem);
    for (char& c : texto) {
        if (static_cast<unsigned char>(c) < 32) {
            c = '|';
        }
    }
    return texto;
}

std::string daily_log_file(const std::string& arquivo, TDateTime dia) {
    return f_ComBarraSeNaoVazio(f_Pasta(arquivo)) + format_date_time(dia, "yyyy/mm/dd") + "/" +
           f_NomeArquivo(arquivo);
}

void p_Log(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog) {
    try {
        const TDateTime agora = now();
        const std::string linha =
            format_date_time(agora, kFormatoDataHora) + " : " + one_line(mensagem);
        if (v_FormaGeracaoLog == kLogSoDiario || v_FormaGeracaoLog == kLogAmbos) {
            append(daily_log_file(arquivo, agora), linha);
        }
        if (v_FormaGeracaoLog == kLogSoArquivo || v_FormaGeracaoLog == kLogAmbos) {
            append(arquivo, linha);
        }
    } catch (const std::exception& error) {
        report(arquivo, mensagem, 999, error.what());
    }
}

} // namespace qorvex::agent
