/*
 * Writes one transfer's values as "[Macro]=value" lines and reads single values back out of such a
 * list. The two sides share the format: one line per macro, with the name ending at the first "=".
 * Which path fields are written depends on whether a file was sent or received.
 */
#include "agent/core/processing/macro_items.h"

#include <string>

#include "shared/text_case.h"

namespace qorvex::agent {
namespace {

void add_line(std::string& items, std::string_view macro, std::string_view value) {
    items += macro;
    items += '=';
    for (const char c : value) {
        // A line break would end the entry early and let the rest of the value be read as another
        // one.
        items += c == '\n' || c == '\r' ? ' ' : c;
    }
    items += '\n';
}

} // namespace

std::string f_ItensMacros(const TQrvResult* v_QrvResult, T_SituacaoMacros v_SituacaoMacros) {
    std::string items;
    if (v_QrvResult == nullptr) {
        return items;
    }
    const TQrvResult& r = *v_QrvResult;
    add_line(items, "[Contexto]", r.v_Contexto);
    // The name and the code macro get the same value, here and for the recipient.
    add_line(items, "[Remetente]", r.v_Origem);
    add_line(items, "[CodRemetente]", r.v_Origem);
    add_line(items, "[Destinatario]", r.v_Destino);
    add_line(items, "[CodDestinatario]", r.v_Destino);
    add_line(items, "[ISN]", std::to_string(r.v_IsnArquivo));
    // Situations other than these two get no path or file name lines, so item_value finds those
    // names empty.
    if (v_SituacaoMacros == smDepoisCadaTx) {
        add_line(items, "[CaminhoArquivo]", r.v_NomeArquivo);
        add_line(items, "[CaminhoSaida]", r.v_CaminhoSaida);
        add_line(items, "[NomeArquivo]", r.v_NomeArquivo);
    } else if (v_SituacaoMacros == smDepoisCadaRx) {
        // For a received file the path is where it was saved, while after a transmission it is
        // v_NomeArquivo.
        add_line(items, "[CaminhoArquivo]", r.v_CaminhoSaida);
        add_line(items, "[CaminhoSaida]", r.v_CaminhoSaida);
        add_line(items, "[NomeArquivo]", r.v_NomeArquivo);
    }
    return items;
}

std::string item_value(std::string_view v_ItensValoresApiX, std::string_view nome) {
    std::string_view rest = v_ItensValoresApiX;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack a line break; rest then becomes empty and ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t equals = line.find('=');
        // A line without "=" is skipped. Later "=" signs belong to the value, so "[Contexto]=a=b"
        // gives "a=b".
        if (equals != std::string_view::npos && equals_ignore_case(line.substr(0, equals), nome)) {
            return std::string(line.substr(equals + 1));
        }
    }
    return {};
}

} // namespace qorvex::agent
