/*
 * Runs one plug-in class for a task: it fills the macros into the command text, takes the class
 * name from the result, prepares the object and calls it. Each stage that fails writes an error
 * line and ends with false. Only a successful, non-generic run can change the caller's
 * v_NomeArquivo.
 */
#include "agent/core/processing/class_runner.h"

#include <cstdint>
#include <exception>

#include "agent/core/processing/event_lines.h"
#include "agent/core/processing/macro_resolver.h"
#include "agent/core/processing/plugin_host.h"
#include "shared/text_fields.h"

namespace qorvex::agent {

bool f_ExecutaClasse(const std::string& v_Comando,
                     const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                     T_SituacaoMacros v_SituacaoMacros, const std::string& v_ItensValoresApiX,
                     bool v_Antes, bool v_Generico, int v_StatusInicial, std::string& v_NomeArquivo,
                     const t_MetodoLinhaEvento& p_LinhaEvento, const std::string& v_PastaPlugins) {
    const std::string& tarefa = v_CfgTarefaEspecifica.v_TarefaChave;
    // Gives back false so that a failing step can log and leave in one return statement.
    const auto erro = [&](const std::string& text) {
        linha_evento(p_LinhaEvento, true, "!!!Erro f_ExecutaClasse:" + text, tarefa);
        return false;
    };
    try {
        // Filled before the class name is cut out, so the name may come from a macro and is
        // checked in its final form. With the file "a.txt" before a transmission, "Conv
        // [NomeArquivo]" becomes "Conv a.txt": the class is "Conv", and Parametros receives the
        // whole text, class name included.
        const std::string parametros = f_ResolveParametros(
            v_Comando, v_CfgTarefaEspecifica, v_NomeArquivo, v_ItensValoresApiX, v_SituacaoMacros);
        const std::string classe = f_Palavra(parametros, 1, ' ');
        if (!valid_class_identifier(classe)) {
            return erro("identificador de classe inválido: " + entre_aspas(classe));
        }
        PluginObject objeto;
        std::string error;
        // The chain stops at the first step that fails, so error holds that step's message, and no
        // property is set on an object that did not open.
        if (!objeto.open(v_PastaPlugins.empty() ? plugin_folder() : v_PastaPlugins, classe,
                         error) ||
            !objeto.set_nome_arquivo(v_NomeArquivo, error) ||
            !objeto.set_parametros(parametros, error) ||
            !objeto.set_status(v_StatusInicial, error)) {
            return erro(error);
        }
        linha_evento(p_LinhaEvento, false, "---> Executando classe:" + entre_aspas(classe) + "...",
                     tarefa);
        std::int32_t retorno = 0;
        // False means the call itself failed; a call that worked but was refused by the class
        // shows up in retorno below.
        if (!objeto.executar(retorno, error)) {
            linha_evento(p_LinhaEvento, true,
                         "!!! Erro ao chamar método Executar da classe " + entre_aspas(classe) +
                             ": " + error,
                         tarefa);
            return false;
        }
        // The return decides; the line shows the object's Status as read after the call.
        const std::int32_t status = objeto.status();
        if (retorno != 0) {
            linha_evento(p_LinhaEvento, true,
                         "!!! Classe " + classe + " retornou status=" + std::to_string(status) +
                             ".",
                         tarefa);
            return false;
        }
        // A generic run has no transfer file to hand back, so a name changed by the object is
        // ignored.
        if (!v_Generico) {
            const std::string novo = objeto.nome_arquivo();
            if (novo != v_NomeArquivo) {
                // Written with the error flag set, yet the run still counts as a success.
                linha_evento(p_LinhaEvento, true,
                             "! Classe " + entre_aspas(classe) +
                                 (v_Antes ? " alterou arquivo a tx/rx para "
                                          : " alterou arquivo tx/rx, para ") +
                                 novo + ".",
                             tarefa);
                v_NomeArquivo = novo;
            }
        }
        return true;
    } catch (const std::exception& error) {
        // The plug-in object was declared inside the try block, so it is already destroyed when
        // this line is written.
        return erro(error.what());
    }
}

} // namespace qorvex::agent
