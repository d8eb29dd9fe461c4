#include "agent/sessions/command_files.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "agent/core/agent_controller.h"
#include "agent/core/processing/after_operation.h"
#include "agent/core/session/periodicity.h"
#include "agent/sessions/command_file.h"
#include "agent/sessions/command_move.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/upload_scan.h"
#include "shared/desktop_open.h"
#include "shared/files.h"
#include "shared/message_pump.h"
#include "shared/paths.h"
#include "shared/processes.h"
#include "shared/protected_file_text.h"
#include "shared/text.h"

namespace qorvex::agent {
namespace {

constexpr int kTipoComandos = 3;
constexpr int kEsperaMs = 100;

// The files the mask names (its folder part, then the name mask), in name order; links and other
// entries that are no regular files go to v_Recusados.
std::vector<std::string> f_ArquivosDeComandos(const std::string& v_RefComandos,
                                              std::vector<std::string>& v_Recusados) {
    const std::string pasta = f_ComBarraSeNaoVazio(f_Pasta(v_RefComandos));
    std::vector<std::string> arquivos =
        f_ArquivosDaPasta(pasta.empty() ? "." : pasta, f_NomeArquivo(v_RefComandos), &v_Recusados)
            .value_or(std::vector<std::string>{});
    for (std::vector<std::string>* lista : {&arquivos, &v_Recusados}) {
        for (std::string& nome : *lista) {
            nome = pasta + nome;
        }
    }
    return arquivos;
}

// The command lines, one a line; blank lines are no commands.
std::vector<std::string> f_Linhas(const std::string& texto) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // With "a\r\n\r\nb" (6 characters) the passes start at 0, 3 and 5 and give "a", a blank that
    // is dropped, and "b"; the next start, 7, ends the loop. A start equal to the size is still
    // allowed and gives an empty line, which is dropped as well.
    while (inicio <= texto.size()) {
        std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) {
            fim = texto.size();
        }
        std::string linha = texto.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r') {
            linha.pop_back();
        }
        // Trimming serves only the blank test; the line is stored with its own leading and
        // trailing spaces.
        if (!f_TiraBrancos(linha).empty()) {
            linhas.push_back(std::move(linha));
        }
        inicio = fim + 1;
    }
    return linhas;
}

std::string entre_aspas(const std::string& texto) {
    return "\"" + texto + "\"";
}

} // namespace

TTratComandos::TTratComandos(TAgenteTratador& controller)
    : TTratSessao(controller, kTipoComandos, "comandos") {}

void TTratComandos::p_TrataSessao() {
    p_TrataTarefas();
}

bool TTratComandos::f_Silencioso() const {
    // Holds back the announcements in f_TrataTarefa and the totals of the file run. Errors and the
    // line reporting each executed command do not consult it.
    return controller().v_CfgMonGenerico()->v_SupMsgPrev;
}

void TTratComandos::p_Info(const std::string& v_IdTarefa, const std::string& mensagem) {
    p_LinhaEvento(false, mensagem, v_IdTarefa, false, false);
}

void TTratComandos::p_Erro(const std::string& v_IdTarefa, const std::string& mensagem) {
    p_LinhaEvento(true, mensagem, v_IdTarefa, false, false);
}

bool TTratComandos::f_TrataTarefa(const std::string& v_IdTarefa,
                                  t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                  TQuorvanelResultList&) {
    const std::string v_ArqTarefa = controller().config().task_file(v_IdTarefa);
    bool v_Executou = false;
    try {
        pump_messages();
        // Assigned before any command runs, which decides what happens after an exception: if the
        // period check itself throws, this stays false and no run is recorded; if the work throws,
        // it is already true and the run time is still written below.
        v_Executou = f_PeriodicidadePermite(v_IdTarefa, kUltimaExecucaoComandos,
                                            v_CfgTarefaEspecifica.v_PerCmd,
                                            v_CfgTarefaEspecifica.v_ExecutarArqComandos);
        if (v_Executou) {
            // Zero selects command files and any other value selects the stored command lines; a
            // run never does both.
            if (v_CfgTarefaEspecifica.v_TiposDeComandos != 0) {
                if (!f_Silencioso()) {
                    p_Info(v_IdTarefa, ">> Processa linhas de comando.");
                }
                p_ProcessaLinhasDeComandos(v_IdTarefa, v_CfgTarefaEspecifica);
            } else {
                if (!f_Silencioso()) {
                    p_Info(v_IdTarefa, ">> Verifica caminho referência para arquivos de ordens.");
                }
                p_ProcessaArquivosDeComandos(v_IdTarefa, v_CfgTarefaEspecifica);
            }
        }
    } catch (const std::exception& error) {
        p_Erro(v_IdTarefa,
               std::string(
                   "!!! Exceção TfrTratDownloads.p_TrataRegrasParticularesSistemaEspecifico: ") +
                   error.what());
    }
    if (v_Executou) {
        p_GravaUltimaExecucao(v_ArqTarefa, kUltimaExecucaoComandos);
    }
    return v_Executou;
}

void TTratComandos::p_ProcessaArquivosDeComandos(
    const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica) {
    std::vector<std::string> v_Recusados;
    const std::vector<std::string> arquivos =
        f_ArquivosDeComandos(v_CfgTarefaEspecifica.v_RefComandos, v_Recusados);
    // A link is neither read as a command nor moved after one.
    for (const std::string& arquivo : v_Recusados) {
        if (f_RecusaNova(arquivo)) {
            p_Erro(v_IdTarefa, f_LinhaCaminhoRecusado(arquivo));
        }
    }
    if (arquivos.empty()) {
        return;
    }
    p_Info(v_IdTarefa, ">>> Comandos referência: " + v_CfgTarefaEspecifica.v_RefComandos + ".");
    int v_QtdEncontrados = 0;
    int v_QtdProcessados = 0;
    int v_QtdErros = 0;
    for (const std::string& arquivo : arquivos) {
        if (f_Interromper()) {
            break;
        }
        ++v_QtdEncontrados;
        if (!f_ProcessaArquivoDeComando(arquivo, v_CfgTarefaEspecifica, v_QtdProcessados)) {
            ++v_QtdErros;
        }
    }
    if (f_Silencioso()) {
        return;
    }
    if (v_QtdEncontrados > 0) {
        p_Info(v_IdTarefa, std::to_string(v_QtdEncontrados) + " arquivos de comandos encontrados.");
    }
    if (v_QtdProcessados > 0) {
        p_Info(v_IdTarefa, std::to_string(v_QtdProcessados) + " arquivos de comandos processados.");
    }
    if (v_QtdErros > 0) {
        p_Info(v_IdTarefa,
               std::to_string(v_QtdErros) + " erros ao tentar processar arquivos de comandos.");
    }
}

bool TTratComandos::f_ProcessaArquivoDeComando(const std::string& v_ArqComando,
                                               const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                               int& v_QtdProcessados) {
    const std::string& v_IdTarefa = v_CfgTarefaEspecifica.v_TarefaChave;
    // A command file says what runs; one that another user could have written is not read.
    if (const std::string recusa = f_ErroArquivoConfiavel(v_ArqComando, "Arquivo de comandos ");
        !recusa.empty()) {
        p_Erro(v_IdTarefa, "!!! " + recusa);
        return false;
    }
    const t_RegComando c = f_LerRegComando(v_ArqComando);
    if (c.v_Status != stAtivar || !f_ComandoNoPrazo(c, now())) {
        return true;
    }

    std::string destino = c.v_Destino;
    if (c.v_Acao == acaoCopiar || c.v_Acao == acaoMover || c.v_Acao == acaoRenomear) {
        std::error_code erro;
        if (!destino.empty() && std::filesystem::is_directory(destino, erro)) {
            destino = f_ComBarra(destino) + f_NomeArquivo(c.v_Origem);
        }
        if (c.v_ForcaDiretorioDestino && !f_Pasta(destino).empty()) {
            f_CriaPastas(f_Pasta(destino));
        }
    }

    // What a copy or move carries, measured before it: a moved file is gone from its place after.
    const bool leva_arquivo =
        c.v_Acao == acaoCopiar || c.v_Acao == acaoMover || c.v_Acao == acaoRenomear;
    const std::int64_t v_Bytes =
        leva_arquivo ? std::max<std::int64_t>(f_TamanhoArquivo(c.v_Origem), 0) : 0;
    bool v_Executado = false;
    switch (c.v_Acao) {
    case acaoCopiar: {
        // Copying replaces the target whatever its permission bits, so there is nothing to
        // clear first.
        const int erro = f_CopiaArquivo(c.v_Origem, destino);
        v_Executado = erro == 0;
        if (v_Executado) {
            p_Info(v_IdTarefa,
                   "-> Comando: copiado arquivo " + c.v_Origem + " para " + destino + ".");
        } else {
            p_Erro(v_IdTarefa, "!!! Erro ao copiar arquivo " + c.v_Origem + " para " + destino +
                                   ". i/o=" + std::to_string(erro));
        }
        break;
    }
    case acaoMover:
    case acaoRenomear:
        v_Executado = f_MoveArquivoComando(c.v_Origem, destino);
        if (v_Executado) {
            p_Info(v_IdTarefa,
                   "-> Comando: movido/renomeado arquivo " + c.v_Origem + " para " + destino + ".");
        } else {
            p_Erro(v_IdTarefa,
                   "!!! Erro ao mover/renomear arquivo " + c.v_Origem + " para " + destino + ".");
        }
        break;
    case acaoExcluir: {
        std::error_code erro;
        v_Executado = !std::filesystem::is_directory(c.v_Origem, erro) &&
                      std::filesystem::remove(c.v_Origem, erro);
        if (v_Executado) {
            p_Info(v_IdTarefa, "-> Comando: excluído arquivo " + c.v_Origem + ".");
        } else {
            p_Erro(v_IdTarefa, "!!! Erro ao excluir arquivo " + c.v_Origem + ".");
        }
        break;
    }
    case acaoExecutar: {
        // The show code has no meaning for a Linux program; it is handed on and ignored.
        int resultado = 0;
        if (const std::string recusa = f_ErroLinhaDeComandoConfiavel(c.v_Origem); !recusa.empty()) {
            p_Erro(v_IdTarefa, "!!! " + recusa);
            break;
        }
        if (c.v_ExecEspera) {
            resultado = f_ExecutaEEspera(c.v_Origem, c.v_ExecShow, kEsperaMs, false);
            v_Executado = resultado == 0;
        } else {
            resultado = f_ExecutaAntigo(c.v_Origem, c.v_ExecShow);
            v_Executado = resultado > 31;
        }
        if (v_Executado) {
            p_Info(v_IdTarefa, "-> Comando: executado " + entre_aspas(c.v_Origem) + ".");
        } else {
            p_Erro(v_IdTarefa, "!!! Erro ao executar o comando " + entre_aspas(c.v_Origem) +
                                   ". Resultado=" + std::to_string(resultado));
        }
        break;
    }
    case acaoABrir: {
        // Only a document that was opened counts as done: a failed open keeps the command
        // pending, like every other failed command.
        const int resultado = f_AbreDocumento(c.v_Origem, "", c.v_ExecShow);
        v_Executado = resultado > 32;
        if (v_Executado) {
            p_Info(v_IdTarefa, "-> Comando: abrir " + entre_aspas(c.v_Origem) + ".");
        } else {
            p_Erro(v_IdTarefa, "!!! Erro ao tentar abrir o arquivo " + entre_aspas(c.v_Origem) +
                                   ". Resultado=" + std::to_string(resultado));
        }
        break;
    }
    default:
        p_Erro(v_IdTarefa,
               "!!! Erro ao executar comando: ação desconhecida. Arquivo: " + v_ArqComando + ".");
        break;
    }

    if (v_Executado) {
        ++v_QtdProcessados;
        p_ContaResultado(v_IdTarefa, 0, v_Bytes);
        if (!p_MarcaComandoConcluido(v_ArqComando, now())) {
            // Left unmarked, the command would be carried out again at every activation.
            p_Erro(v_IdTarefa,
                   "!!! Erro ao gravar conclusão no arquivo de comandos " + v_ArqComando + ".");
        }
        std::string v_MsgErr;
        p_TrataArquivoAposOp(v_IdTarefa, v_ArqComando, v_CfgTarefaEspecifica.v_CfgMovAposOpComando,
                             " após processar arquivo de comandos", f_MetodoLinhaEvento(),
                             v_MsgErr);
    }
    return v_Executado;
}

void TTratComandos::p_ProcessaLinhasDeComandos(const std::string& v_IdTarefa,
                                               const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica) {
    int v_QtdErros = 0;
    for (const std::string& linha : f_Linhas(v_CfgTarefaEspecifica.v_LinhasDeComandos)) {
        if (f_Interromper()) {
            break;
        }
        p_Info(v_IdTarefa, "---> Executando comando: " + linha);
        if (const std::string recusa = f_ErroLinhaDeComandoConfiavel(linha); !recusa.empty()) {
            p_Erro(v_IdTarefa, "!!! " + recusa);
            ++v_QtdErros;
            continue;
        }
        const int v_Result1 = f_ExecutaEEspera(linha, 0, kEsperaMs, false);
        if (v_Result1 == 0) {
            continue;
        }
        // Not a program: maybe a document, run by the program the desktop opens it with.
        int v_ResultAcha = 0;
        const std::string programa = f_AchaExecutavel(linha, "", v_ResultAcha);
        if (v_ResultAcha <= 32) {
            p_Erro(v_IdTarefa, "!!! Erro ao executar o comando " + entre_aspas(linha) +
                                   ". Resultado WinExec=" + std::to_string(v_Result1) +
                                   ", FindExecutable=" + std::to_string(v_ResultAcha) + " *");
            ++v_QtdErros;
            continue;
        }
        const int v_Result2 = f_ExecutaEEspera({programa, linha}, 0, kEsperaMs, false);
        if (v_Result2 != 0) {
            p_Erro(v_IdTarefa, "!!! Erro ao executar o comando " + entre_aspas(linha) +
                                   ". Resultado WinExec=" + std::to_string(v_Result1) +
                                   ", Novo exec após FindExecutable=" + std::to_string(v_Result2) +
                                   " (executável=" + programa + ")*");
            ++v_QtdErros;
        }
    }
    if (v_QtdErros > 0) {
        p_Info(v_IdTarefa, "!!! Houve " + std::to_string(v_QtdErros) +
                               " erros ao tentar processar linhas de comandos *");
    }
}

} // namespace qorvex::agent
