#pragma once

// One command file: a small INI file (section "Comando") that another system drops in a task's
// command folder to have the agent copy, move, rename or delete a file, run a program or open a
// document, now or on a schedule. "Status" serves twice: as a number it says whether the command
// is still to run ("0") or done ("1"); as a date and time it says from when, until when or on
// which day it runs (a date is not a number, so it reads as "0", still to run).

#include <string>

#include "shared/datetime.h"

namespace qorvex::agent {

enum t_Acao : int { acaoCopiar, acaoMover, acaoRenomear, acaoExcluir, acaoExecutar, acaoABrir };
enum t_Status : int { stAtivar, stConcluido };
enum t_Agenda : int { aPartirDe, AntesDe, ExatamenteEm };

// One command as read from its file. v_Acao, v_Status and v_Agenda hold whatever number the file
// has, including numbers outside their enumerations.
struct t_RegComando {
    t_Acao v_Acao = acaoCopiar;
    std::string v_Origem;
    std::string v_Destino;
    t_Status v_Status = stAtivar;
    t_Agenda v_Agenda = aPartirDe;
    TDateTime v_Data = 0;
    int v_ExecShow = 0;
    bool v_ExecEspera = false;
    bool v_ForcaDiretorioDestino = true;
};

// Reads the command; missing keys and values that are not numbers or dates take the defaults
// ("Acao" 0, "Status" 0, "Agenda" 0, "ExecShow" 0, "ExecEspera" no, "ForcaDiretorioDestino" yes;
// without "Status" the date is the current date and time).
t_RegComando f_LerRegComando(const std::string& v_ArqComando);

// Whether the command is due at agora: aPartirDe at or after v_Data, AntesDe before it,
// ExatamenteEm on its day; any other schedule never.
bool f_ComandoNoPrazo(const t_RegComando& v_Comando, TDateTime agora);

// Marks the command file as carried out: "Status" = "1" and "Finalizado" = agora as
// "dd/mm/yyyy hh:nn:ss". False when the file could not be written.
bool p_MarcaComandoConcluido(const std::string& v_ArqComando, TDateTime agora);

} // namespace qorvex::agent
