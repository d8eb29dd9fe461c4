#pragma once

// Back-pressure of a mainframe host on the FTP uploads: the blocking test and the lock file.
//
// The lock file holds one character: "1" while files sent to the host await processing, "0"
// otherwise; a missing or empty file reads as "0". It lives in one place, read and written
// alike: the task's resolved upload folder (v_DiretorioUploads with v_UsarSubpastaTarefaUp) plus
// the file-name part of v_NomeControleLock (without an upload folder, v_NomeControleLock as
// configured). The host's job resets it to "0" when it is done.

#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/event_line.h"

namespace qorvex::agent {

// The lock file of the task; empty when v_NomeControleLock is blank.
std::string f_CaminhoLock(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

// Whether the lock file says locked. Not locked with v_TipoBloqueio 2, without a name or without
// the file; locked, with an error line, when it cannot be opened or read.
bool f_LockAtivo(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                 const t_MetodoLinhaEvento& p_LinhaEvento);

// Writes "1" or "0" as the file's one line. With v_TipoBloqueio 2 or without a name nothing is
// written and the write counts as done; a failure logs an error line and returns false.
bool f_GravaLock(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica, bool v_Bloqueado,
                 const t_MetodoLinhaEvento& p_LinhaEvento);

// The blocking test, before a run and before each file: v_TipoBloqueio 1 always blocks, 2 to 4
// never; 0 looks at the sent-files folder (with v_ExecDownloadFtp) or at the lock file, creating
// it as "0" when it is missing.
bool f_UploadBloqueado(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       const t_MetodoLinhaEvento& p_LinhaEvento);

} // namespace qorvex::agent
