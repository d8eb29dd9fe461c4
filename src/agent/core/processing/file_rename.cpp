/*
 * Builds a new base name and extension for the chosen action, then moves the file to that name
 * within its own folder. The numbering of taken names is left to move_to_free_name. Failures,
 * exceptions included, end in one message that goes to the caller and to the controller's error
 * log.
 */
#include "agent/core/processing/file_rename.h"

#include <exception>

#include "agent/core/agent_controller.h"
#include "agent/core/processing/numbered_move.h"
#include "shared/paths.h"
#include "shared/utf8.h"

namespace qorvex::agent {
namespace {

bool is_rename(t_AcaoApos acao) {
    switch (acao) {
    case auAltCaractere:
    case auAltExtensao:
    case auInserePrefixo:
    case auInsereSufixo:
    case auSequenciar:
        return true;
    case auNada:
    case auMove:
    case auExclui:
        break;
    }
    return false;
}

// Takes the whole UTF-8 character, since cutting after one byte would split an accented letter.
std::string first_character(const std::string& text) {
    return text.empty() ? std::string() : text.substr(0, utf8_char_at(text, 0).length);
}

} // namespace

bool f_RenomeiaArquivo(t_AcaoApos v_Acao, const std::string& v_NomeArquivo, std::string& v_msgErr,
                       const std::string& v_StrAlt) {
    if (!is_rename(v_Acao)) {
        return true;
    }
    // Declared outside the try block because the failure message needs it; it is still empty if an
    // exception came before the move.
    std::string target;
    try {
        std::string base = f_NomeSemExtensao(v_NomeArquivo);
        std::string extension = f_Extensao(v_NomeArquivo);
        const std::string alt =
            !v_StrAlt.empty() && v_StrAlt.front() == '.' ? v_StrAlt.substr(1) : v_StrAlt;
        switch (v_Acao) {
        case auAltCaractere:
            if (!base.empty() && !alt.empty()) {
                // Only the first character of alt is used: "rel" with "Xy" becomes "Xel". An empty
                // name or alt leaves the base as it is.
                base = first_character(alt) + base.substr(first_character(base).size());
            }
            break;
        case auAltExtensao:
            extension = alt;
            break;
        case auInserePrefixo:
            base = alt + base;
            break;
        case auInsereSufixo:
            (extension.empty() ? base : extension) += alt;
            break;
        // auSequenciar keeps both parts, so the file's own name is found taken and gets a number.
        default:
            break;
        }
        // One dot may remain after the first was dropped from alt: "..bak" became ".bak" and is
        // now "bak".
        if (!extension.empty() && extension.front() == '.') {
            extension.erase(0, 1);
        }
        if (move_to_free_name(v_NomeArquivo, f_Pasta(v_NomeArquivo), base, extension, target)) {
            return true;
        }
    } catch (const std::exception&) {
        // Reported below like any other failure.
    }
    v_msgErr = "Não conseguiu alterar o nome de " + v_NomeArquivo + " para " + target + ".";
    // Without a controller the message reaches only the caller.
    if (TAgenteTratador* controller = AgenteTratador()) {
        controller->p_LogErros(v_msgErr);
    }
    return false;
}

} // namespace qorvex::agent
