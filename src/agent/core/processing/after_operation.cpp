/*
 * Applies the configured follow-up to one handled file and reports a failure in two places,
 * v_msgErr and an event line. Each action only sets ok and the message; the single check after the
 * switch writes the line.
 */
#include "agent/core/processing/after_operation.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "agent/core/processing/event_lines.h"
#include "agent/core/processing/file_rename.h"
#include "agent/core/processing/numbered_move.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {
namespace {

bool move_file(const std::string& file, const std::string& folder) {
    // The folder has to exist before a free name is looked for in it. An empty path is refused
    // first, before any folder is created.
    if (folder.empty() || !f_CriaPastas(folder)) {
        return false;
    }
    std::string target;
    return move_to_free_name(file, folder, f_NomeSemExtensao(file), f_Extensao(file), target);
}

// A file or a link; a folder is not deleted here.
bool delete_file(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is not taken for a folder and
    // the link itself is removed.
    if (fs::is_directory(fs::symlink_status(file, error))) {
        return false;
    }
    // remove also gives false when nothing was there, so deleting a file that is already gone is
    // reported as a failure.
    return fs::remove(file, error);
}

} // namespace

void p_TrataArquivoAposOp(const std::string& v_IdTarefa, const std::string& v_NomeArquivo,
                          const t_CfgMovAposOp& v_CfgMovAposOp, const std::string& v_MsgAux,
                          const t_MetodoLinhaEvento& p_LinhaEvento, std::string& v_msgErr) {
    v_msgErr.clear();
    bool ok = true;
    switch (v_CfgMovAposOp.v_Acao) {
    case auNada:
        return;
    case auMove:
        ok = move_file(v_NomeArquivo, v_CfgMovAposOp.v_Caminho);
        if (!ok) {
            v_msgErr = "Não conseguiu mover " + v_NomeArquivo + " para " +
                       v_CfgMovAposOp.v_Caminho + v_MsgAux;
        }
        break;
    case auExclui:
        ok = delete_file(v_NomeArquivo);
        if (!ok) {
            v_msgErr = "Não conseguiu excluir " + v_NomeArquivo + v_MsgAux;
        }
        break;
    case auAltCaractere:
    case auAltExtensao:
    case auInserePrefixo:
    case auInsereSufixo:
    case auSequenciar:
        // f_RenomeiaArquivo writes v_msgErr itself, so v_MsgAux is not added here.
        ok = f_RenomeiaArquivo(v_CfgMovAposOp.v_Acao, v_NomeArquivo, v_msgErr,
                               v_CfgMovAposOp.v_StrAlt);
        break;
    }
    if (!ok) {
        linha_evento(p_LinhaEvento, true, v_msgErr, v_IdTarefa);
    }
}

} // namespace qorvex::agent
