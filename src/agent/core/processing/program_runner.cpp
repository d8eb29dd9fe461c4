#include "agent/core/processing/program_runner.h"

#include <exception>
#include <optional>

#include "agent/core/processing/command_words.h"
#include "agent/core/processing/event_lines.h"
#include "agent/core/processing/status_file.h"
#include "shared/processes.h"
#include "shared/protected_file_text.h"

namespace qorvex::agent {
namespace {

// The show command the callers pass; Linux programs have no start-up window state.
constexpr int kShowCommand = 10;
constexpr int kPollMs = 100;

// Only the ending varies: a generic command gets a bare full stop, the others say whether the
// failure came before or after the transfer.
std::string start_failure(const std::string& comando, bool v_Antes, bool v_Generico) {
    std::string line = "!!! Erro ao executar " + entre_aspas(comando);
    if (v_Generico) {
        return line + ".";
    }
    return line +
           (v_Antes ? " antes da transf.do arquivo." : " após procedimento de transf. do arquivo.");
}

} // namespace

bool f_ExecutaPrograma(const std::string& v_Comando,
                       const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       T_SituacaoMacros v_SituacaoMacros, const std::string& v_ItensValoresApiX,
                       bool v_Antes, bool v_Generico, bool v_ForcaArqStatus, int v_StatusInicial,
                       std::string& v_NomeArquivo, const t_MetodoLinhaEvento& p_LinhaEvento) {
    const std::string& tarefa = v_CfgTarefaEspecifica.v_TarefaChave;
    try {
        const std::vector<MacroValue> values = macro_values(v_CfgTarefaEspecifica, v_NomeArquivo,
                                                            v_ItensValoresApiX, v_SituacaoMacros);
        ResolvedCommand command = resolve_command(v_Comando, values);
        if (!command.ok) {
            linha_evento(p_LinhaEvento, true,
                         start_failure(replace_macros(v_Comando, values), v_Antes, v_Generico),
                         tarefa);
            return false;
        }
        const std::string programa = command.words.empty() ? "" : command.words.front();
        if (const std::string recusa = f_ErroProgramaConfiavel(programa); !recusa.empty()) {
            linha_evento(p_LinhaEvento, true, "!!! " + recusa, tarefa);
            return false;
        }
        std::optional<ForcedStatusFile> forced;
        std::string status = command.status_file;
        if (status.empty() && v_ForcaArqStatus) {
            forced.emplace();
            status = forced->path();
            if (!status.empty()) {
                command.words.push_back("/R:" + status);
            }
        }
        if (!status.empty()) {
            prepare_status_file(status, v_StatusInicial);
        }
        const std::string comando = command_text(command.words);
        linha_evento(p_LinhaEvento, false, "---> Executando:" + entre_aspas(comando) + "...",
                     tarefa);
        if (f_ExecutaEEspera(command.words, kShowCommand, kPollMs, false) != 0) {
            linha_evento(p_LinhaEvento, true, start_failure(comando, v_Antes, v_Generico), tarefa);
            return false;
        }
        if (status.empty()) {
            return true;
        }
        const std::string resultado = status_result(status);
        if (!status_ok(resultado)) {
            linha_evento(p_LinhaEvento, true,
                         "!!! Comando " + entre_aspas(comando) + " retornou status=" + resultado +
                             ".",
                         tarefa);
            return false;
        }
        if (!v_Generico) {
            const std::string novo = status_file_name(status, v_NomeArquivo);
            if (novo != v_NomeArquivo) {
                linha_evento(p_LinhaEvento, true,
                             "! Comando " + entre_aspas(comando) +
                                 (v_Antes ? " alterou arquivo a transmitir para "
                                          : " alterou arquivo transmitido, para ") +
                                 novo + ".",
                             tarefa);
                v_NomeArquivo = novo;
            }
        }
        return true;
    } catch (const std::exception& error) {
        linha_evento(p_LinhaEvento, true, std::string("!!! Erro f_ExecutaPrograma:") + error.what(),
                     tarefa);
        return false;
    }
}

} // namespace qorvex::agent
