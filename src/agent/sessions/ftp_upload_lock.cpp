/*
 * Decides whether a task may upload now, and reads and writes the lock file behind that decision.
 * f_CaminhoLock gives the one path that f_LockAtivo and f_GravaLock share. f_UploadBloqueado sits
 * on top and consults the file only in automatic mode without FTP downloads. Errors go out as
 * event lines through the callback, which may be empty.
 */
#include "agent/sessions/ftp_upload_lock.h"

#include <cerrno>
#include <cstdio>

#include "agent/core/processing/task_folder.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/text.h"

namespace qorvex::agent {
namespace {

constexpr int kBloqueioAutomatico = 0;
constexpr int kSempreBloqueado = 1;
constexpr int kSempreLiberado = 2;

void linha(const t_MetodoLinhaEvento& p_LinhaEvento, bool v_Erro, const std::string& texto,
           const t_CfgTarefaEspecifica& t) {
    if (p_LinhaEvento) {
        p_LinhaEvento(v_Erro, texto, t.v_TarefaChave, false, false);
    }
}

} // namespace

std::string f_CaminhoLock(const t_CfgTarefaEspecifica& t) {
    // Only the file name of the setting is used next to an upload folder; a folder written in
    // v_NomeControleLock is dropped.
    const std::string nome = f_NomeArquivo(f_TiraBrancos(t.v_NomeControleLock));
    if (nome.empty()) {
        return {};
    }
    // Without an upload folder the name stands as configured, never in the root folder.
    if (f_TiraBrancos(t.v_DiretorioUploads).empty()) {
        return f_TiraBrancos(t.v_NomeControleLock);
    }
    return f_ComBarra(f_DirUsaNomeTarefa(t.v_DiretorioUploads, t.v_UsarSubpastaTarefaUp,
                                         t.v_TarefaChave)) +
           nome;
}

bool f_LockAtivo(const t_CfgTarefaEspecifica& t, const t_MetodoLinhaEvento& p_LinhaEvento) {
    const std::string arquivo = f_CaminhoLock(t);
    if (t.v_TipoBloqueio == kSempreLiberado || arquivo.empty() || !f_ArquivoExiste(arquivo)) {
        return false;
    }
    std::FILE* f = std::fopen(arquivo.c_str(), "rb");
    if (f == nullptr) {
        linha(p_LinhaEvento, true,
              std::to_string(errno) + "-Erro de abertura arquivo de bloqueio " + arquivo, t);
        // A file that exists but cannot be opened counts as locked: holding the upload back is the
        // cautious reading when the host's state is unknown.
        return true;
    }
    const int c = std::fgetc(f);
    // fgetc returns EOF both for an empty file and for a failed read; ferror separates them, since
    // the first means free and the second locked.
    const bool erro = c == EOF && std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    const int v_Erro = errno;
    std::fclose(f);
    if (erro) {
        linha(p_LinhaEvento, true,
              std::to_string(v_Erro) + "-Erro de leitura arquivo de bloqueio " + arquivo, t);
        return true;
    }
    // Only the first byte counts: "0\r\n" is free and "1\r\n" locked, and any other first byte, a
    // blank included, also locks.
    return c != EOF && c != '0';
}

bool f_GravaLock(const t_CfgTarefaEspecifica& t, bool v_Bloqueado,
                 const t_MetodoLinhaEvento& p_LinhaEvento) {
    const std::string arquivo = f_CaminhoLock(t);
    if (t.v_TipoBloqueio == kSempreLiberado || arquivo.empty()) {
        return true;
    }
    f_CriaPastas(f_Pasta(arquivo));
    std::FILE* f = std::fopen(arquivo.c_str(), "wb");
    // The "wb" mode empties the file first, so the old state never remains behind the new one.
    bool ok = f != nullptr && std::fputs(v_Bloqueado ? "1\r\n" : "0\r\n", f) >= 0;
    int v_Erro = errno;
    // fputs may only fill the buffer, so a full disk can show up as late as fclose; the write
    // counts as done only when both succeed.
    if (f != nullptr && std::fclose(f) != 0) {
        ok = false;
        v_Erro = errno;
    }
    if (!ok) {
        linha(p_LinhaEvento, true, std::to_string(v_Erro) + "-Erro gravando lock " + arquivo, t);
    }
    return ok;
}

bool f_UploadBloqueado(const t_CfgTarefaEspecifica& t, const t_MetodoLinhaEvento& p_LinhaEvento) {
    if (t.v_TipoBloqueio != kBloqueioAutomatico) {
        return t.v_TipoBloqueio == kSempreBloqueado;
    }
    if (t.v_ExecDownloadFtp) {
        const t_CfgMovAposOp& enviados = t.v_CfgMovAposOpUploadQrv;
        // Blocks while the folder of sent files still holds something. With another action or a
        // blank path there is no folder to watch, so the upload is free; the lock file is not
        // consulted in this branch.
        if (enviados.v_Acao == auMove && !f_TiraBrancos(enviados.v_Caminho).empty() &&
            !f_PastaVazia(f_ComBarra(enviados.v_Caminho) + "*")) {
            linha(p_LinhaEvento, false,
                  ">> Upload Ftp ainda bloqueado para este sistema (Pasta Enviados (caminho " +
                      enviados.v_Caminho + ") não vazia)<<<",
                  t);
            return true;
        }
        return false;
    }
    const std::string arquivo = f_CaminhoLock(t);
    if (arquivo.empty()) {
        return false;
    }
    if (!f_ArquivoExiste(arquivo)) {
        // The result is ignored: if the file cannot be created, f_GravaLock logs the error and the
        // upload goes ahead.
        f_GravaLock(t, false, p_LinhaEvento);
        return false;
    }
    if (f_LockAtivo(t, p_LinhaEvento)) {
        linha(p_LinhaEvento, false, ">> Upload Ftp ainda bloqueado para este sistema (lock=1) <<<",
              t);
        return true;
    }
    return false;
}

} // namespace qorvex::agent
