#include "agent/core/session/activation_window.h"

#include <cmath>

#include "shared/datetime_text.h"

namespace qorvex::agent {
namespace {

constexpr std::int64_t kMsPorDia = 86400000;
constexpr std::int64_t kMsPorHora = 3600000;
constexpr std::int64_t kMsPorMinuto = 60000;

std::string dois_digitos(std::int64_t value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// The time of day of a day number (the fraction, also before 1899).
TDateTime hora_do_dia(TDateTime value) {
    // Floor rather than truncation keeps the result from 0 up to 1 for negative values too: -0.75
    // gives 0.25.
    return value - std::floor(value);
}

} // namespace

int f_DiaDaSemana(TDateTime value) {
    // Day 0, 30/12/1899, was a Saturday.
    const auto day = static_cast<std::int64_t>(std::floor(value));
    // The second modulo corrects the negative remainder C++ gives for early dates. Day 0 gives 6
    // (Saturday), day 1 gives 0 and day -10 gives 3.
    return static_cast<int>(((day + 6) % 7 + 7) % 7);
}

ProximaAtivacao f_CalculaProximaAtivacao(TDateTime agora, const t_JanelasAtivacao& janelas,
                                         std::int64_t tempo_dorme_ms, TDateTime ultima_ativacao) {
    const DateTimeParts p = decode_date_time(agora);
    const std::int64_t hora_ms =
        ((static_cast<std::int64_t>(p.hour) * 60 + p.minute) * 60 + p.second) * 1000 +
        p.millisecond;
    const t_JanHora& cell =
        janelas[static_cast<std::size_t>(f_DiaDaSemana(agora))][static_cast<std::size_t>(p.hour)];
    ProximaAtivacao result;
    result.janela_ativa = cell.v_Ativa;
    std::int64_t restante = 0;
    // Both limits are inclusive, so a final minute of 59 covers the hour to its end.
    if (cell.v_Ativa && cell.v_MinutoInicio <= p.minute && p.minute <= cell.v_MinutoFinal) {
        const std::int64_t decorrido = std::max<std::int64_t>(
            0, std::llround((agora - ultima_ativacao) * static_cast<double>(kMsPorDia)));
        const std::int64_t intervalo =
            cell.v_Intervalo != 0 ? cell.v_Intervalo * kMsPorMinuto : tempo_dorme_ms;
        // With a 10 minute interval and a last activation 4 minutes ago, 600000 - 240000 leaves
        // 360000 ms. An overdue activation goes negative here and is raised to 0 below.
        restante = intervalo - decorrido;
    } else if (cell.v_Ativa && p.minute < cell.v_MinutoInicio) {
        // At 10:05:00 with a first minute of 30 this is 37800000 - 36300000 = 1500000 ms, or 25
        // minutes.
        restante =
            (static_cast<std::int64_t>(p.hour) * 60 + cell.v_MinutoInicio) * kMsPorMinuto - hora_ms;
    } else {
        // Reached for an inactive cell or after its last minute. At 10:45:00 it gives 900000 ms;
        // the next hour's cell is not looked at until a call made in that hour.
        restante = (static_cast<std::int64_t>(p.hour) + 1) * kMsPorHora - hora_ms;
    }
    result.restante_ms = std::max<std::int64_t>(0, restante);
    return result;
}

std::int64_t f_EsperaPermitidaMs(TDateTime agora, const t_JanelasAtivacao& janelas,
                                 std::int64_t tempo_dorme_ms) {
    const DateTimeParts p = decode_date_time(agora);
    const t_JanHora& cell =
        janelas[static_cast<std::size_t>(f_DiaDaSemana(agora))][static_cast<std::size_t>(p.hour)];
    if (!cell.v_Ativa || p.minute < cell.v_MinutoInicio || p.minute > cell.v_MinutoFinal) {
        return 0;
    }
    const std::int64_t intervalo =
        cell.v_Intervalo != 0 ? cell.v_Intervalo * kMsPorMinuto : tempo_dorme_ms;
    const std::int64_t no_minuto = p.second * 1000 + p.millisecond;
    const std::int64_t ate_o_fim =
        (static_cast<std::int64_t>(cell.v_MinutoFinal) + 1 - p.minute) * kMsPorMinuto - no_minuto;
    return std::max<std::int64_t>(0, std::min(intervalo, ate_o_fim));
}

std::string f_PrefixoStatus(TDateTime agora, std::int64_t restante_ms) {
    return format_date_time(agora, restante_ms > 119999 ? "hh:nn" : "hh:nn:ss");
}

std::string f_TextoProximaExecucao(TDateTime agora, std::int64_t restante_ms) {
    const TDateTime restante = static_cast<double>(restante_ms) / static_cast<double>(kMsPorDia);
    // The outer hora_do_dia wraps a time past midnight: 0.75 plus 0.5 becomes 0.25, shown as
    // 06:00:00.
    std::string text = f_PrefixoStatus(agora, restante_ms) + ": Próxima execução às " +
                       format_date_time(hora_do_dia(hora_do_dia(agora) + restante), "hh:nn:ss");
    if (restante_ms > 119999) {
        text += " (Faltam " + dois_digitos(restante_ms / kMsPorHora) +
                "h:" + dois_digitos(restante_ms % kMsPorHora / kMsPorMinuto) + "m)";
    } else if (restante_ms > 59999) {
        text += " (Faltam " + format_date_time(restante, "hh:nn:ss") + ")";
    } else {
        // Whole seconds are cut, not rounded, so 45999 ms reads as 45.
        text += " (Faltam " + dois_digitos(restante_ms / 1000) + " segundos)";
    }
    return text;
}

} // namespace qorvex::agent
