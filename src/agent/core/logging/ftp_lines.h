#pragma once

// The text of the FTP lines: status lines, the run's collected messages, progress lines, and
// which trace log a task's lines go to.

#include <cstdint>
#include <string>
#include <string_view>

#include "agent/core/config/general_types.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// The trace log of a task's FTP lines: the task's own when it has its own connection
// (v_QualConfigFtp not 0), else the general one; empty when that trace is switched off.
std::string ftp_trace_file(const t_CfgMonGenerico& cfg, const t_CfgTarefaEspecifica& tarefa);

// A status line from a message: one trailing CR LF dropped, every other character below code 32
// made "|".
std::string ftp_status_text(std::string_view mensagem);

// Adds a status line to the messages collected for a run: the first one as it is, each further
// one after a line break with "dd/mm/yyyy hh:mm:ss : [task] " in front.
void append_ftp_message(std::string& v_MsgsLogFtp, const std::string& tarefa,
                        const std::string& linha, TDateTime quando);

// What a progress event is about.
enum class ProgressOperation { list, get, put, other };

// The progress line: "Obtendo lista de arquivos remotos..." for a listing; for a transfer
// "Rec." or "Env." + " [file] bytes:done/total (p,p%) Decorrido:... Resta:..."; empty otherwise.
std::string progress_line(ProgressOperation operacao, std::int64_t ATotal, std::int64_t ATransfered,
                          std::int64_t decorrido_ms, const std::string& arquivo);

} // namespace qorvex::agent
