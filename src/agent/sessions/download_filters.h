#pragma once

// What a download task asks the network service for: its receive filters turned into the
// arguments of one listing, the line that shows them in the session log, and the companion-file
// rules that hold a listed file back.

#include <string>

#include "agent/core/config/task_types.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// The task record as the listing uses it, with the dates worked out.
struct t_FiltrosConsulta {
    t_CfgTarefaEspecifica v_Cfg; // a private copy: date texts, date mode, destination and
                                 // purge origin may be changed
    TDateTime v_DataEntradaI = 0;
    TDateTime v_DataEntradaFinalI = 0;
    TDateTime v_DataExclusaoInicio = 0;
    TDateTime v_DataExclusaoFinal = 0;
};

// The filters of the task for a listing made at agora. An empty entry date means today from the
// current time; a date that does not read as "dd/mm/yyyy" means now and, unless the task counts
// back from today, any date. Counting back from today replaces the date text with the day it
// gives. An empty destination means the task key; a purge origin of "*" or
// "(QUALQUER)" means any.
t_FiltrosConsulta f_PreparaFiltros(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                   const std::string& v_IdTarefa, TDateTime agora);

// "** Consulta Quorvanel (Filtro: ...)" for the prepared filters.
std::string f_LinhaFiltro(const t_FiltrosConsulta& v_Filtros);

// Empty when the listed file may be received into v_Pasta (the task's input folder); otherwise
// the line that says why it waits. Extensions are compared without their dot and without regard
// to letter case, and so is the companion's name in the folder.
std::string f_RegraCompanheiro(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                               const std::string& v_NomeArquivo, const std::string& v_Pasta);

} // namespace qorvex::agent
