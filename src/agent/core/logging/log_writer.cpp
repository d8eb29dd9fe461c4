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
    p_LogEventoOuErroPadrao(kServiceName, code, texto, kDisplayName);
}

bool append(const std::string& arquivo, const std::string& linha, bool duravel) {
    try {
        bool pasta_falhou = false;
        const int code = f_GravaLinhaCriandoPasta(arquivo, linha, pasta_falhou, duravel);
        if (pasta_falhou) {
            report(arquivo, linha, kErroPasta);
            return false;
        }
        if (code != 0) {
            report(arquivo, linha, code);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        report(arquivo, linha, 999, error.what());
        return false;
    }
}

bool write_line(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog,
                bool duravel) {
    try {
        const TDateTime agora = now();
        const std::string linha =
            format_date_time(agora, kFormatoDataHora) + " : " + one_line(mensagem);
        const bool diario = v_FormaGeracaoLog == kLogSoDiario || v_FormaGeracaoLog == kLogAmbos;
        const bool proprio = v_FormaGeracaoLog == kLogSoArquivo || v_FormaGeracaoLog == kLogAmbos;
        bool gravou = !diario && !proprio;
        if (diario) {
            gravou = append(daily_log_file(arquivo, agora), linha, duravel) || gravou;
        }
        if (proprio) {
            gravou = append(arquivo, linha, duravel) || gravou;
        }
        return gravou;
    } catch (const std::exception& error) {
        report(arquivo, mensagem, 999, error.what());
        return false;
    }
}

} // namespace

std::string one_line(std::string_view mensagem) {
    std::string texto(mensagem);
    for (char& c : texto) {
        // The cast keeps bytes from 128 up, such as UTF-8 accents, from counting as negative and
        // being replaced. A CR LF becomes "||".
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
    write_line(arquivo, mensagem, v_FormaGeracaoLog, false);
}

bool f_LogDuravel(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog) {
    return write_line(arquivo, mensagem, v_FormaGeracaoLog, true);
}

} // namespace qorvex::agent
