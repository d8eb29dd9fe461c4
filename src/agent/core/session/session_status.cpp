// TTratSessao: what the panels read. Event lines gather in the kind's list file and are published
// as numbered pieces, each by one rename, at least every publication period while lines come and
// once more at the end of every activation; the status file carries the signal, the status text
// and whether the kind is enabled.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "agent/core/agent_controller.h"
#include "agent/core/agent_identity.h"
#include "agent/core/session/progress_file.h"
#include "agent/core/session/trat_sessao.h"
#include "platform/tick.h"
#include "shared/datetime_text.h"
#include "shared/event_log.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/status_paths.h"
#include "shared/text.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

// Control characters other than line ends become "|".
std::string sem_controles(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        // Without the cast, bytes above 127, such as those of accented letters, would be negative
        // where char is signed and would be replaced as well.
        if (static_cast<unsigned char>(c) < 32 && c != '\n' && c != '\r') {
            c = '|';
        }
    }
    return result;
}

// The status files only tell the panels what the session does now; every activation writes
// them again, so a crash that loses the last text loses nothing. They are still replaced by a
// rename, so a panel never reads half of one.
constexpr IniFlush kFlushPaineis = IniFlush::rename_only;

// The kinds whose files are counted from their audit lines: FTP downloads and generic uploads
// collect no result slots of their own to count from, but every file of theirs has its line.
bool conta_pela_auditoria(int v_IndTh) {
    return v_IndTh == 2 || v_IndTh == 6;
}

// Goes straight to the system's event log. The handlers of p_LinhaEvento and p_GravaListaTty use
// it because reporting through p_LinhaEvento could fail again in the same way.
void registra_no_sistema(const std::string& text) {
    p_LogEventoWindows(kServiceName, 999, text, kApplicationTitle);
}

} // namespace

void TTratSessao::p_InicializaTratador() {
    try {
        const TPathTray& paths = controller_.path_tray();
        const std::string pasta = paths.f_DirTty(v_NomeArqLst);
        {
            std::lock_guard lock(v_CsLogLst);
            f_ApagaArvore(pasta);
            f_CriaPastas(pasta);
        }
        {
            std::lock_guard lock(v_CSSessao);
            v_OrdTty = 0;
        }
        v_Sinalizacao = kSinalizacaoPreparando;
        p_SetTextStatus("Executando...");
        p_SinalizaParaMonitorLumicGen(true);
        const std::string tick = std::to_string(platform::tick32());
        f_GravaIni(paths.f_ArqMonFms(), kSecaoMonitor, kChaveMonitorSessao, tick, IniAccess::shared,
                   kFlushPaineis);
        ini_update(
            paths.f_ArqStatTty(v_NomeArqLst),
            [&](IniDocument& doc) {
                doc.set(kSecaoStatus, kChaveStatusSessao, tick);
                doc.set(kSecaoStatus, kChaveStatusCaption, v_Caption);
            },
            IniAccess::shared, kFlushPaineis);
    } catch (const std::exception& error) {
        p_LinhaEvento(true, "!!! Exceção p_InicializaTratador (" + v_Caption + "):" + error.what(),
                      "", false, false);
    }
}

// Drops control characters altogether, line ends included, where sem_controles would keep the line
// ends, so that an FTP status always makes a single event line.
void TTratSessao::p_OnStatusFtp(const void*, bool v_Erro, const std::string& v_LinhaStatus,
                                const std::string& v_IdTarefa, bool v_StProgresso, bool v_Temp) {
    std::string linha;
    for (char c : v_LinhaStatus) {
        if (static_cast<unsigned char>(c) >= 32) {
            linha += c;
        }
    }
    p_LinhaEvento(v_Erro, linha, v_IdTarefa, v_StProgresso, v_Temp);
}

void TTratSessao::p_LinhaEvento(bool v_Erro, const std::string& v_Mensagem,
                                const std::string& v_Sistema, bool v_StProgresso, bool v_Temp) {
    f_EscreveLinha(v_Erro, v_Mensagem, v_Sistema, v_StProgresso, v_Temp, false);
}

bool TTratSessao::f_LinhaResultado(const std::string& v_Mensagem, const std::string& v_Sistema) {
    return f_EscreveLinha(false, v_Mensagem, v_Sistema, false, false, true);
}

bool TTratSessao::f_LinhaAntesDeMover(const std::string& v_Mensagem, const std::string& v_Sistema,
                                      const std::string& v_Linha, const std::string& v_Arquivo,
                                      const std::string& v_Onde) {
    if (f_LinhaResultado(v_Mensagem, v_Sistema)) {
        return true;
    }
    p_LogEventoOuErroPadrao(kServiceName, 999,
                            "[" + v_Sistema + "] Linha \"" + v_Linha + "\" de " + v_Arquivo +
                                " não gravada no log de eventos: arquivo mantido " + v_Onde + ".",
                            kApplicationTitle);
    return false;
}

bool TTratSessao::f_LinhaAuditoria(const std::string& v_IdTarefa,
                                   const quorvanel::AuditFields& campos) {
    quorvanel::AuditFields linha{{"task", v_IdTarefa}, {"kind", f_NomeSemExtensao(v_NomeArqLst)}};
    linha.insert(linha.end(), campos.begin(), campos.end());
    if (conta_pela_auditoria(v_IndTh)) {
        p_ContaPelaAuditoria(v_IdTarefa, campos);
    }
    return controller_.f_LogAuditoria(linha);
}

void TTratSessao::p_ContaPelaAuditoria(const std::string& v_IdTarefa,
                                       const quorvanel::AuditFields& campos) {
    std::string op;
    std::optional<std::int64_t> codigo;
    std::int64_t bytes = 0;
    for (const quorvanel::AuditField& campo : campos) {
        if (campo.key == "op") {
            op = campo.value;
        } else if (campo.key == "code") {
            codigo = parse_int64(campo.value);
        } else if (campo.key == "size") {
            // The last size holds: an FTP line gives the bytes moved after the local size.
            bytes = parse_int64(campo.value).value_or(0);
        }
    }
    // Marks and removals move no file.
    if ((op == "upload" || op == "download") && codigo) {
        p_ContaResultado(v_IdTarefa, static_cast<int>(*codigo), bytes);
    }
}

bool TTratSessao::f_EscreveLinha(bool v_Erro, const std::string& v_Mensagem,
                                 const std::string& v_Sistema, bool v_StProgresso, bool v_Temp,
                                 bool v_Duravel) {
    bool gravou = true;
    try {
        std::string mensagem = sem_controles(v_Mensagem);
        if (v_StProgresso) {
            mensagem += kMarcaProgresso;
        }
        const std::string linha =
            format_date_time(now(), "dd/mm/yyyy hh:nn:ss") + " : [" + v_Sistema + "] " + mensagem;
        const TPathTray& paths = controller_.path_tray();
        const std::string lista = paths.f_PathTempLst(v_NomeArqLst);
        int erro = 0;
        bool pasta_falhou = false;
        {
            std::lock_guard lock(v_CsLogLst);
            erro = f_GravaLinhaCriandoPasta(lista, linha, pasta_falhou);
        }
        if (pasta_falhou) {
            controller_.p_LogErros("[" + v_Sistema + "] Não conseguiu criar diretório " +
                                   paths.f_DirTty(v_NomeArqLst));
        }
        if (erro != 0) {
            controller_.p_LogErros("[" + v_Sistema + "] Não conseguiu gravar " + lista);
        }
        const auto cfg = controller_.v_CfgMonGenerico();
        const std::string& v_ArqRelat = cfg->v_ArqRelat.at(static_cast<std::size_t>(v_IndTh));
        if (v_Duravel) {
            gravou = controller_.f_LogEventoDuravel(v_ArqRelat, "[" + v_Sistema + "] " + mensagem);
        } else if (!v_Temp) {
            controller_.p_LogEventos(v_ArqRelat, "[" + v_Sistema + "] " + mensagem, v_StProgresso);
        }
        bool publicar = false;
        {
            std::lock_guard lock(v_CS_tmAtualizaLumic);
            publicar = platform::tick32() - v_TickAtualizaLumic > v_IntervaloPublicacao;
        }
        if (publicar) {
            p_GravaListaTty();
        }
        {
            std::lock_guard lock(v_CS_tmAtualizaLumic);
            tmAtualizaLumic->SetEnabled(true);
        }
        if (v_Erro) {
            controller_.p_LogErros(
                "[" + v_Sistema + "] " + mensagem,
                {{"task", v_Sistema}, {"kind", f_NomeSemExtensao(v_NomeArqLst)}});
            controller_.p_GravaLogParaEmailSeNecessario(v_IndTh, mensagem, v_Sistema);
        }
    } catch (const std::exception& error) {
        registra_no_sistema(std::string("Excecao em TTratSessao.p_LinhaEvento: ") + error.what());
        return false;
    }
    return gravou;
}

// Publishes what the list holds, restarts the publication period and then refreshes the status
// file. p_PublicaPeca takes v_CsLogLst and v_CSSessao while the timer's lock is held, so code
// holding either of those must not ask for the timer's lock.
void TTratSessao::p_GravaListaTty() {
    try {
        {
            // The whole publication under the timer's lock: two flushes at once would give the
            // same piece number, and the second would delete what the first had just published.
            std::lock_guard lock(v_CS_tmAtualizaLumic);
            v_TickAtualizaLumic = platform::tick32();
            tmAtualizaLumic->SetEnabled(false);
            tmAtualizaLumic->SetInterval(v_IntervaloPublicacao);
            p_PublicaPeca();
        }
        // Runs after the piece is in place and outside the timer's lock, so writing the status
        // file does not hold up other event lines.
        p_SinalizaParaMonitorLumicGen(Ativar());
    } catch (const std::exception& error) {
        registra_no_sistema(std::string("Excecao em TTratSessao.p_GravaListaTty: ") + error.what());
    }
}

// Moves the list file to the next numbered piece. Called with v_CS_tmAtualizaLumic held, which
// keeps the number read here valid until it is raised at the end.
void TTratSessao::p_PublicaPeca() {
    const TPathTray& paths = controller_.path_tray();
    const std::string alvo = paths.f_NomeTty(v_NomeArqLst, OrdTty());
    std::error_code ec;
    // Clears a leftover of the same number. This error code is not used: the rename sets it anew,
    // and without a list the method returns before reading it.
    std::filesystem::remove(alvo, ec);
    f_CriaPastas(paths.f_DirTty(v_NomeArqLst));
    const std::string lista = paths.f_PathTempLst(v_NomeArqLst);
    bool havia = false;
    {
        // Check and rename share one lock with the append, so a line lands either in this piece or
        // in a new list.
        std::lock_guard lock(v_CsLogLst);
        havia = f_ArquivoExiste(lista);
        if (havia) {
            std::filesystem::rename(lista, alvo, ec);
        }
    }
    if (!havia) {
        return;
    }
    if (ec) {
        // The list stays and goes out with the next publication, under the same number.
        controller_.p_LogErros("Não conseguiu gravar " + alvo);
        return;
    }
    // The number moves on only after a successful rename: piece 3 goes out, then the counter
    // becomes 4. An empty round leaves no gap in the numbering.
    std::lock_guard lock(v_CSSessao);
    ++v_OrdTty;
}

int TTratSessao::OrdTty() const {
    std::lock_guard lock(v_CSSessao);
    return v_OrdTty;
}

void TTratSessao::p_SinalizaParaMonitorLumicGen(bool v_Ativo) {
    try {
        const TPathTray& paths = controller_.path_tray();
        f_CriaPastas(paths.f_DirTty(v_NomeArqLst));
        const std::string sinal = std::to_string(v_Sinalizacao.load());
        const std::string texto = TextStatus();
        ini_update(
            paths.f_ArqStatTty(v_NomeArqLst),
            [&](IniDocument& doc) {
                doc.set(kSecaoStatus, kChaveStatusSinalizacao, sinal);
                doc.set(kSecaoStatus, kChaveStatusBar, texto);
                doc.set(kSecaoStatus, kChaveStatusAtivo, f_SimNao(v_Ativo));
            },
            IniAccess::shared, kFlushPaineis);
        controller_.p_SinalizaAtividadeDaSessao();
    } catch (const std::exception& error) {
        controller_.p_LogErros("Exceção p_SinalizaParaMonitorLumicGen (" + v_NomeArqLst +
                               "): " + error.what());
    }
}

// Changes only the text in memory; the panels see it after the next p_SinalizaParaMonitorLumicGen.
void TTratSessao::p_SetTextStatus(const std::string& text) {
    std::lock_guard lock(v_CsForm);
    v_TextStatus = text;
}

std::string TTratSessao::TextStatus() const {
    std::lock_guard lock(v_CsForm);
    return v_TextStatus;
}

// A progress file that cannot be written is noted in the system's event log, and the transfer's
// callback returns normally.
void TTratSessao::p_OnProgressTransferencias(const std::string& v_Progresso) {
    std::string erro;
    if (!p_GravaArquivoProgresso(controller_.path_tray(), v_Progresso, erro)) {
        registra_no_sistema("p_OnProgressTransferencias, SaveToFile:" + erro);
    }
}

} // namespace qorvex::agent
