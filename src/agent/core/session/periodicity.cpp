/*
 * Decides whether an operation may run now, from its enabled flag and its kind of periodicity.
 * f_PeriodicidadePermite is the entry: it turns down a disabled operation, then hands an interval
 * to f_IntervaloPermite or a schedule to f_AgendaPermite. The interval is measured from the tick
 * that p_GravaUltimaExecucao stored under the same section and key, so a caller has to record each
 * run for the next check to count from it.
 */
#include "agent/core/session/periodicity.h"

#include <cmath>

#include "agent/core/session/activation_window.h"
#include "platform/tick.h"
#include "shared/ini.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

int minuto_do_dia(TDateTime value) {
    const DateTimeParts p = decode_date_time(value);
    return p.hour * 60 + p.minute;
}

bool mesmo_dia(TDateTime a, TDateTime b) {
    // The whole part of a TDateTime is the day and the fraction the time, so 45000.25 and 45000.75
    // fall on the same day.
    return std::floor(a) == std::floor(b);
}

bool janela_horaria(const t_Periodicidade& per, TDateTime agora) {
    const int inicio = per.v_HoraChecked ? minuto_do_dia(per.v_HoraAgenda) : 0;
    // An unchecked limit leaves its side open: 0 is 00:00 and 1439 is 23:59. Both limits are
    // included, to the minute, so an end of 17:30 (1050) still admits 17:30:59.
    const int fim = per.v_HoraFimChecked ? minuto_do_dia(per.v_HoraAgendaFim) : 1439;
    const int atual = minuto_do_dia(agora);
    return inicio <= atual && atual <= fim;
}

} // namespace

bool f_AgendaPermite(const t_Periodicidade& per, TDateTime agora) {
    const DateTimeParts hoje = decode_date_time(agora);
    const DateTimeParts data = decode_date_time(per.v_DataAgenda);
    switch (per.v_TipoAgenda) {
    case kAgendaSimples:
        return mesmo_dia(agora, per.v_DataAgenda) && janela_horaria(per, agora);
    case kAgendaDiaria:
        return janela_horaria(per, agora);
    case kAgendaSemanal:
        return f_DiaDaSemana(agora) == f_DiaDaSemana(per.v_DataAgenda) &&
               janela_horaria(per, agora);
    case kAgendaMensal:
        return hoje.day == data.day && janela_horaria(per, agora);
    case kAgendaAnual:
        return hoje.day == data.day && hoje.month == data.month && janela_horaria(per, agora);
    default:
        // A schedule type outside the list does not hold the operation back.
        return true;
    }
}

bool f_IntervaloPermite(double v_Intervalo, std::int64_t ultima_tick, std::uint64_t tick_atual) {
    const auto atual = static_cast<std::int64_t>(tick_atual);
    if (ultima_tick > atual) {
        return true;
    }
    // The interval is in minutes and the ticks in milliseconds: 1.5 becomes 90000, and a
    // difference of exactly 90000 already permits the run.
    return static_cast<double>(atual - ultima_tick) >= v_Intervalo * 60.0 * 1000.0;
}

bool f_PeriodicidadePermite(const std::string& arquivo_tarefa, const UltimaExecucaoOperacao& onde,
                            const t_Periodicidade& per, bool v_Habilitada) {
    if (!v_Habilitada) {
        return false;
    }
    if (per.v_TipoPer == kPerIntervalo) {
        const std::int64_t ultima =
            parse_int64(f_LerIni(arquivo_tarefa, onde.secao, onde.chave, "0")).value_or(0);
        return f_IntervaloPermite(per.v_Intervalo, ultima, platform::tick_ms());
    }
    if (per.v_TipoPer == kPerAgendada) {
        return f_AgendaPermite(per, now());
    }
    return true;
}

bool p_GravaUltimaExecucao(const std::string& arquivo_tarefa, const UltimaExecucaoOperacao& onde) {
    // Task files hold passwords: a file made here is the owner's only.
    return f_GravaIni(arquivo_tarefa, onde.secao, onde.chave, std::to_string(platform::tick_ms()),
                      IniAccess::owner_only);
}

} // namespace qorvex::agent
