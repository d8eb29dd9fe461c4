#pragma once

// When a session kind runs next: its activation window of the current weekday and hour, its
// interval and its last activation. Pure rules over the times handed in, so any day and hour can
// be checked.

#include <cstdint>
#include <string>

#include "agent/core/config/general_types.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// 0 = Sunday.
int f_DiaDaSemana(TDateTime value);

struct ProximaAtivacao {
    std::int64_t restante_ms = 0; // never negative
    bool janela_ativa = false;    // the cell of the current weekday and hour
};

// Inside the cell's minutes the interval (the cell's minutes, or tempo_dorme_ms when the cell has
// none) counts from the last activation; before the cell's first minute the wait lasts until it;
// otherwise until the next hour. A last activation later than now (the clock was put back) counts
// as one that has just happened, so the wait is never longer than one interval.
ProximaAtivacao f_CalculaProximaAtivacao(TDateTime agora, const t_JanelasAtivacao& janelas,
                                         std::int64_t tempo_dorme_ms, TDateTime ultima_ativacao);

// How long a listing of the kind may wait now at the service for a file: the kind's interval (the
// cell's minutes, or tempo_dorme_ms), and never past the last minute of the current cell; 0
// outside the cell's minutes or in a closed hour.
std::int64_t f_EsperaPermitidaMs(TDateTime agora, const t_JanelasAtivacao& janelas,
                                 std::int64_t tempo_dorme_ms);

// "hh:mm" when more than 119999 ms remain, else "hh:mm:ss", of now.
std::string f_PrefixoStatus(TDateTime agora, std::int64_t restante_ms);

// prefix + ": Próxima execução às " + the time of day it comes + " (Faltam ...)", the wait
// written as "01h:05m", "00:01:30" or "45 segundos" by its length.
std::string f_TextoProximaExecucao(TDateTime agora, std::int64_t restante_ms);

} // namespace qorvex::agent
