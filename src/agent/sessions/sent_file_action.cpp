/*
 * Carries out the after-send setting on one local file. The switch either finishes the job itself
 * (nothing, delete, sequence) or only works out a target path, and the tail shared by the other
 * settings does the renaming. That tail first sets aside a file already at the target, then moves
 * the sent file there. Nothing is returned: a failure shows only as an event line, and only when
 * the caller gave a callback.
 */
#include "agent/sessions/sent_file_action.h"

#include "agent/core/processing/file_rename.h"
#include "agent/sessions/ftp_names.h"
#include "agent/sessions/local_move.h"
#include "shared/datetime_text.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/text.h"

namespace qorvex::agent {

void p_AcaoAposEnviarFtp(const std::string& v_Arquivo, const t_CfgMovAposOp& op,
                         const std::string& v_CaminhoGeral, const std::string& v_IdTarefa,
                         const t_MetodoLinhaEvento& p_LinhaEvento) {
    auto erro = [&](const std::string& texto) {
        if (p_LinhaEvento) {
            p_LinhaEvento(true, texto, v_IdTarefa, false, false);
        }
    };
    const std::string s = f_TiraBrancos(op.v_StrAlt);
    const std::string pasta = f_ComBarra(f_Pasta(v_Arquivo));
    const std::string nome = f_NomeArquivo(v_Arquivo);
    std::string alvo;
    switch (op.v_Acao) {
    case auNada:
        return;
    case auExclui:
        if (!f_ApagaArquivo(v_Arquivo)) {
            erro("f_EnviaArquivoParaFtp!!! PROBLEMA: Não conseguiu excluir " + v_Arquivo +
                 " após enviar!!!");
        }
        return;
    case auSequenciar: {
        std::string msg;
        // The outcome is judged by msg alone: any text left in it becomes an error line.
        f_RenomeiaArquivo(auSequenciar, v_Arquivo, msg, s);
        if (!msg.empty()) {
            erro(msg);
        }
        return;
    }
    case auMove: {
        // With both folders blank alvo stays empty, which the last step reports as a failed move
        // without touching the file.
        std::string destino = f_TiraBrancos(op.v_Caminho);
        if (destino.empty()) {
            destino = f_TiraBrancos(v_CaminhoGeral);
        }
        // No folder set names no folder: the file is never moved to the root or the current one.
        if (!destino.empty()) {
            f_CriaPastas(destino);
            alvo = f_ComBarra(destino) + nome;
        }
        break;
    }
    case auAltCaractere:
        // Only the first character gives way, whatever the length of s: dados.txt with s = XY
        // becomes XYados.txt.
        alvo = pasta + s + (nome.empty() ? std::string() : nome.substr(1));
        break;
    case auAltExtensao:
        alvo = pasta + f_SemExtensao(nome) + "." + s;
        break;
    case auInserePrefixo:
        alvo = pasta + s + nome;
        break;
    case auInsereSufixo:
        // The suffix lands after the extension: dados.txt with s = _ok becomes dados.txt_ok.
        alvo = v_Arquivo + s;
        break;
    default:
        return;
    }
    const bool mover = op.v_Acao == auMove;
    if (!alvo.empty() && f_ArquivoExiste(alvo)) {
        const TDateTime agora = now();
        const std::string antigo =
            alvo + "_" + f_NomeDiaSemana(agora) + format_date_time(agora, "mmddhhnnss");
        // A failure here does not end the routine: the final move is still tried and reports its
        // own result.
        if (!f_MoveSemSubstituir(alvo, antigo)) {
            if (mover) {
                erro("!!! Existia arquivo anterior (mesmo nome que este enviado agora para "
                     "mainframe:" +
                     alvo + " !!!)");
            }
            erro("f_EnviaArquivoParaFtp!!! PROBLEMA: Não conseguiu renomear antigo " + alvo +
                 "!!!");
        }
    }
    if (alvo.empty() || !f_MoveSemSubstituir(v_Arquivo, alvo)) {
        erro(mover ? "f_EnviaArquivoParaFtp!!! Não conseguiu mover para diretório de enviados:" +
                         alvo + " !!!)"
                   : "f_EnviaArquivoParaFtp!!! Não conseguiu renomear para :" + alvo + " !!!)");
    }
}

} // namespace qorvex::agent
