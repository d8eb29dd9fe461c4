#pragma once

// Whether a task operation is due at this activation: always, after a minimum interval since its
// last run, or on a schedule (once, daily, weekly, monthly, yearly within a time window). The last
// run of each operation is kept in the task's own file as the tick count at which it ran.

#include <cstdint>
#include <string>

#include "agent/core/config/task_types.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// Where a task file keeps the last run of one operation.
struct UltimaExecucaoOperacao {
    const char* secao;
    const char* chave;
};

inline constexpr UltimaExecucaoOperacao kUltimaExecucaoUploads{"Uploads", "UltimaAtivacaoSessao"};
inline constexpr UltimaExecucaoOperacao kUltimaExecucaoDownloads{"Downloads",
                                                                 "UltimaAtivacaoSessao"};
inline constexpr UltimaExecucaoOperacao kUltimaExecucaoComandos{"Comandos", "UltimaAtivacaoSessao"};
inline constexpr UltimaExecucaoOperacao kUltimaExecucaoUpFtp{"OperacoesFtp",
                                                             "UltimaAtivacaoSessaoUpFtp"};
inline constexpr UltimaExecucaoOperacao kUltimaExecucaoDnFtp{"OperacoesFtp",
                                                             "UltimaAtivacaoSessaoDnFtp"};

// v_TipoPer values.
inline constexpr int kPerSempre = 0;
inline constexpr int kPerIntervalo = 1;
inline constexpr int kPerAgendada = 2;
// v_TipoAgenda values.
inline constexpr int kAgendaSimples = 0;
inline constexpr int kAgendaDiaria = 1;
inline constexpr int kAgendaSemanal = 2;
inline constexpr int kAgendaMensal = 3;
inline constexpr int kAgendaAnual = 4;

// The schedule of an operation ("Agendada") against the date and time given.
bool f_AgendaPermite(const t_Periodicidade& v_Periodicidade, TDateTime agora);

// The minimum interval (minutes, fractions allowed) against the last run's tick. A last run later
// than the current tick was recorded before the machine restarted and counts as long past.
bool f_IntervaloPermite(double v_Intervalo, std::int64_t ultima_tick, std::uint64_t tick_atual);

// The whole rule for an operation of the task whose file is arquivo_tarefa, with the current date
// and tick.
bool f_PeriodicidadePermite(const std::string& arquivo_tarefa, const UltimaExecucaoOperacao& onde,
                            const t_Periodicidade& v_Periodicidade, bool v_Habilitada);

// Records that the operation runs now (the current tick in decimal).
bool p_GravaUltimaExecucao(const std::string& arquivo_tarefa, const UltimaExecucaoOperacao& onde);

} // namespace qorvex::agent
