/*
 * Fills macros into command texts in two steps: macro_values collects the names and values that
 * apply, and replace_macros makes one pass over the text with them. The order of the collected
 * list matters, because the first matching entry wins. Callers that handle several words can build
 * the list once and reuse it for each word.
 */
#include "agent/core/processing/macro_resolver.h"

#include <cstdint>
#include <string>

#include "agent/core/processing/macro_items.h"
#include "platform/file_info.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/files.h"
#include "shared/text_case.h"

namespace qorvex::agent {
namespace {

// The item macros in the order they are filled in.
constexpr std::string_view kItemMacros[] = {
    "[NomeArquivo]",       "[Destinatario]",   "[CodDestinatario]",
    "[NumeroControle]",    "[NumContr]",       "[ISN]",
    "[Contexto]",          "[DataEntrada]",    "[DataHoraEntrada]",
    "[Remetente]",         "[CodRemetente]",   "[NomeEstacao]",
    "[NomeEstacaoOrigem]", "[Estacao]",        "[EstacaoOrigem]",
    "[Operador]",          "[OperadorOrigem]", "[CaminhoArquivo]",
    "[CaminhoSaida]",
};

// The file's modification time; the day number -1 (29/12/1899 00:00) when it is missing.
TDateTime file_date_time(const std::string& file) {
    platform::FileInfo info;
    if (file.empty() || platform::query_file(file, info) != 0) {
        return -1;
    }
    return to_date_time(static_cast<std::time_t>(info.modified.seconds));
}

// smDepoisCadaRx is not included, so after a reception the file name comes from the item list
// alone.
bool is_file_situation(T_SituacaoMacros situation) {
    return situation == smAntesCadaTx || situation == smDepoisCadaTx;
}

} // namespace

std::vector<MacroValue> macro_values(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                     const std::string& v_NomeArquivo,
                                     std::string_view v_ItensValoresApiX,
                                     T_SituacaoMacros v_SituacaoMacros) {
    // The names are views of string literals, so they stay valid for as long as the list is used.
    std::vector<MacroValue> values;
    if (is_file_situation(v_SituacaoMacros)) {
        // An empty name gives the size -1 without asking the file system.
        const std::string size =
            std::to_string(v_NomeArquivo.empty() ? -1 : f_TamanhoArquivo(v_NomeArquivo));
        const TDateTime date = file_date_time(v_NomeArquivo);
        // These come before the item macros, so in the file situations the task's recipient and
        // file name win over the item list's.
        values.push_back({"[Destinatario]", v_CfgTarefaEspecifica.v_DestinoParaUpload});
        values.push_back({"[NomeArquivo]", v_NomeArquivo});
        values.push_back({"[TamanhoArquivo]", size});
        values.push_back({"[TamArq]", size});
        // A missing file has the day number -1, which this format shows as 189912290000.
        values.push_back({"[DataArquivo]", format_date_time(date, "yyyymmddhhnn")});
        values.push_back({"[DataHoraArquivo]", format_date_time(date, "yyyymmddhhnnss")});
        values.push_back({"[CodDestinatario]", v_CfgTarefaEspecifica.v_DestinoParaUpload});
    }
    // Read once, so that the date and the time cannot fall on different sides of midnight.
    const TDateTime agora = now();
    values.push_back({"[DataAtual]", format_date_time(agora, "yyyymmdd")});
    values.push_back({"[HoraAtual]", format_date_time(agora, "hhnnss")});
    if (!v_ItensValoresApiX.empty()) {
        for (const std::string_view macro : kItemMacros) {
            // A macro without a line in the list still gets an entry with an empty value, so it
            // disappears from the text. With an empty list there is no entry and the macro stays
            // visible.
            values.push_back({macro, item_value(v_ItensValoresApiX, macro)});
        }
    }
    return values;
}

std::string replace_macros(std::string_view text, const std::vector<MacroValue>& values) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const MacroValue* found = nullptr;
        if (text[at] == '[') {
            for (const MacroValue& candidate : values) {
                // Near the end of the text substr gives a shorter piece, which cannot equal the
                // macro.
                if (equals_ignore_case(text.substr(at, candidate.macro.size()), candidate.macro)) {
                    found = &candidate;
                    break;
                }
            }
        }
        if (found == nullptr) {
            // An unknown "[" is copied alone and the search goes on with the next character, so
            // "[[ISN]" with the value 7 gives "[7".
            result += text[at];
            ++at;
            continue;
        }
        result += found->value;
        // Moves on by the length of the macro, not of its value; the value went straight to result
        // and is not scanned.
        at += found->macro.size();
        // With "[ISN]" worth 7, "[ISN]]]x" becomes "7x", but "[ISN]]" becomes "7]" because the
        // last character of the text is kept.
        while (at + 1 < text.size() && text[at] == ']') {
            ++at;
        }
    }
    return result;
}

std::string f_ResolveParametros(std::string_view v_AnsiCadeia,
                                const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                const std::string& v_NomeArquivo,
                                std::string_view v_ItensValoresApiX,
                                T_SituacaoMacros v_SituacaoMacros) {
    // The text is filled as one piece, so a value with blanks can add words here, unlike in
    // resolve_command.
    return replace_macros(v_AnsiCadeia, macro_values(v_CfgTarefaEspecifica, v_NomeArquivo,
                                                     v_ItensValoresApiX, v_SituacaoMacros));
}

} // namespace qorvex::agent
