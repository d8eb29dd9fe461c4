/*
 * Formats the texts that report FTP activity and picks the trace file they belong to. The
 * functions work on their arguments alone and keep no state; only append_ftp_message changes
 * something, the caller's message buffer. Progress lines take their figures from the two helpers
 * for percentage and time left, and status lines leave control characters to the log writer's
 * one_line.
 */
#include "agent/core/logging/ftp_lines.h"

#include <cstdio>

#include "agent/core/logging/log_writer.h"
#include "shared/datetime_text.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

// The percentage with one decimal and the decimal comma of the programs' texts.
std::string percent_text(std::int64_t total, std::int64_t done) {
    // A total of zero or less counts as complete, which also avoids a division by zero. Otherwise
    // 1 of 8 bytes gives 12.5 and the text "12,5".
    const double percent =
        total > 0 ? static_cast<double>(done) / static_cast<double>(total) * 100.0 : 100.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", percent);
    std::string text = buffer;
    for (char& c : text) {
        c = c == '.' ? ',' : c;
    }
    return text;
}

// Time left at the average rate so far. The product total x elapsed would overflow 64 bits for
// large files transferred for long, so it is taken in extended precision.
std::int64_t remaining_ms(std::int64_t total, std::int64_t done, std::int64_t elapsed) {
    // With no byte done there is no rate to project from, and the division below would have no
    // finite result.
    if (done <= 0) {
        return 0;
    }
    // Example: 250 of 1000 bytes in 2000 ms give 1000 x 2000 / 250 = 8000 ms for the whole, so
    // 6000 ms are left.
    const long double whole = static_cast<long double>(total) * static_cast<long double>(elapsed) /
                              static_cast<long double>(done);
    return static_cast<std::int64_t>(whole) - elapsed;
}

} // namespace

std::string ftp_trace_file(const t_CfgMonGenerico& cfg, const t_CfgTarefaEspecifica& tarefa) {
    // The whole connection is chosen first, so the switch and the file name come from the same
    // one.
    const T_CfgFtp& ftp = tarefa.v_QualConfigFtp != 0 ? tarefa.v_CfgFtp : cfg.v_CfgFtp;
    return ftp.v_GeraLogFtp ? ftp.v_ArqLogFtp : std::string();
}

std::string ftp_status_text(std::string_view mensagem) {
    // Must come before one_line, which would turn this line end into "||".
    if (mensagem.size() >= 2 && mensagem.substr(mensagem.size() - 2) == "\r\n") {
        mensagem.remove_suffix(2);
    }
    return one_line(mensagem);
}

void append_ftp_message(std::string& v_MsgsLogFtp, const std::string& tarefa,
                        const std::string& linha, TDateTime quando) {
    // An empty buffer is what marks the first message; its task and time are not recorded.
    if (v_MsgsLogFtp.empty()) {
        v_MsgsLogFtp = linha;
        return;
    }
    v_MsgsLogFtp +=
        "\r\n" + format_date_time(quando, "dd/mm/yyyy hh:nn:ss") + " : [" + tarefa + "] " + linha;
}

std::string progress_line(ProgressOperation operacao, std::int64_t ATotal, std::int64_t ATransfered,
                          std::int64_t decorrido_ms, const std::string& arquivo) {
    switch (operacao) {
    case ProgressOperation::list:
        return "Obtendo lista de arquivos remotos...";
    case ProgressOperation::get:
    case ProgressOperation::put:
        return std::string(operacao == ProgressOperation::get ? "Rec." : "Env.") + " [" + arquivo +
               "] bytes:" + std::to_string(ATransfered) + "/" + std::to_string(ATotal) + " (" +
               percent_text(ATotal, ATransfered) + "%) Decorrido:" + f_DuracaoTexto(decorrido_ms) +
               " Resta:" + f_DuracaoTexto(remaining_ms(ATotal, ATransfered, decorrido_ms));
    case ProgressOperation::other:
        break;
    }
    return {};
}

} // namespace qorvex::agent
