#include "agent/sessions/loose_requests.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "agent/core/agent_controller.h"
#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_sync.h"
#include "agent/sessions/file_settle.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/transfer_codes.h"
#include "agent/sessions/upload_scan.h"
#include "quorvanel/result_codes.h"
#include "shared/app_terminating.h"
#include "shared/error_table.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/scrambler.h"
#include "shared/text.h"
#include "shared/text_case.h"
#include "shared/text_fields.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;

constexpr std::chrono::milliseconds kPausa{10};
constexpr const char* kSecao = "Arquivo";
constexpr const char* kConcluido = "Concluido";

// The request files of the folder that match the mask, in name order; links and other entries
// that are no regular files go to v_Recusados.
std::vector<std::string> solicitacoes(const std::string& pasta, const std::string& mascara,
                                      std::vector<std::string>& v_Recusados) {
    std::vector<std::string> arquivos;
    for (const std::string& nome :
         f_ArquivosDaPasta(pasta, mascara, &v_Recusados).value_or(std::vector<std::string>{})) {
        arquivos.push_back(pasta + nome);
    }
    for (std::string& nome : v_Recusados) {
        nome = pasta + nome;
    }
    return arquivos;
}

} // namespace

t_LogonAvulso f_LogonDaSolicitacao(const std::string& v_Auth, const std::string& v_Nome, int v_Isn,
                                   const std::string& v_Origem, const std::string& v_Destino) {
    // The key must match the one the requesting program used. For Nome a.txt, ISN 42, origin ANA
    // and destination RUI it is a.txt42ANARUI, with no separators; a text that decodes to c1;u1;p1
    // then gives context c1, user u1 and password p1.
    const std::string chave =
        f_NomeArquivoUrl(v_Nome) + std::to_string(v_Isn) + v_Origem + v_Destino;
    const std::string plano = f_DecodificaComChave(v_Auth, chave);
    return {f_Palavra(plano, 1, ';'), f_Palavra(plano, 2, ';'), f_Palavra(plano, 3, ';')};
}

TTratAvulsos::TTratAvulsos(TAgenteTratador& controller, int kind, std::string id,
                           const t_TipoAvulso& tipo)
    : TTratSessao(controller, kind, std::move(id)), v_Tipo(tipo) {}

void TTratAvulsos::p_TrataSessao() {
    p_TrataSessaoAvulsaTRX();
}

std::string TTratAvulsos::f_PastaPendentes() const {
    return controller().config().data_folder() + v_Tipo.v_PastaPendentes + "/";
}

std::string TTratAvulsos::f_PastaConcluidos() const {
    return controller().config().data_folder() + v_Tipo.v_PastaConcluidos + "/";
}

int TTratAvulsos::f_AbreSessaoDoSlot(quorvanel::TCustomQuorvanelApi& v_QorvApiX,
                                     TQrvResult& v_QrvResult) {
    const auto cfg = controller().v_CfgMonGenerico();
    const QuorvanelLogon logon{cfg->v_NomeCfgQuorvanel, v_QrvResult.v_Contexto,
                               v_QrvResult.v_Usuario,   v_QrvResult.v_Senha,
                               cfg->v_VisualizarStatus, cfg->v_VisualizarProgresso};
    const int codigo = controller().f_AbriuSessaoQuorvanel(v_QorvApiX, logon);
    if (codigo != rc::ok) {
        v_QrvResult.SetResult(codigo);
        v_QrvResult.SetMsgAdicional(f_TextoErro(codigo));
    }
    return codigo;
}

bool TTratAvulsos::f_CarregaSolicitacao(const std::string& v_Arquivo, TQrvResult& r) {
    auto ler = [&v_Arquivo](const char* chave, const char* padrao) {
        return f_LerIni(v_Arquivo, kSecao, chave, padrao);
    };
    r.v_NomeArquivo = ler("Nome", "");
    r.v_IsnArquivo = f_StrParaInt(ler("ISN", "0"));
    r.v_TamanhoArquivo = f_StrParaInt(ler("Tamanho", "0"));
    r.v_Expurgo = to_upper(ler("Expurgo", "Não")) == "SIM";
    // Origin and destination are upper-cased before the logon is decoded, because the slot's
    // values, not the file's spelling, go into the key.
    r.v_Origem = to_upper_ascii(ler("Origem", ""));
    r.v_Destino = to_upper_ascii(ler("Destino", ""));
    r.v_Assunto = to_upper_ascii(ler("Assunto", ""));
    r.v_CaminhoSaida = ler("PastaDest", "");
    const t_LogonAvulso logon = f_LogonDaSolicitacao(ler("Auth", ""), r.v_NomeArquivo,
                                                     r.v_IsnArquivo, r.v_Origem, r.v_Destino);
    r.v_Contexto = logon.v_Contexto;
    r.v_Usuario = logon.v_Usuario;
    r.v_Senha = logon.v_Senha;
    r.v_ArqCmdAvulso = v_Arquivo;
    r.v_TipoExclusao = 0;
    r.v_TipoCript = -1;
    r.v_TimeStamp = 0;
    // Tested after the reads, so a request removed while it was being read is rejected instead of
    // run on partial values.
    return f_ArquivoExiste(v_Arquivo);
}

void TTratAvulsos::p_MoveParaConcluidos(const std::string& v_Arquivo) {
    const std::string pasta = f_PastaConcluidos();
    // Done requests keep their coded credentials.
    f_CriaPastaPrivada(pasta);
    const std::string destino = f_NomeLivre(pasta + f_NomeArquivo(v_Arquivo));
    std::error_code ec;
    fs::rename(v_Arquivo, destino, ec);
    if (ec) {
        p_LinhaEvento(true,
                      "!!! Erro movendo " + v_Arquivo + " para " + destino + ": " + ec.message(),
                      "", false, false);
    }
}

void TTratAvulsos::p_ConcluiSolicitacao(const std::string& v_Arquivo, const std::string& v_Nome,
                                        const std::string& v_MsgAdicional) {
    if (f_LinhaAntesDeMover("==> Transferência de " + v_Nome + " Ok. " + v_MsgAdicional, "",
                            "Transferência Ok", v_Arquivo)) {
        p_MoveParaConcluidos(v_Arquivo);
    }
}

bool TTratAvulsos::f_ProcessaSolicitacoesAvulsas(TQuorvanelResultList& v_ListaResultados) {
    p_LinhaEvento(false,
                  std::string("+++++ Procura comandos para ") + v_Tipo.v_NomeBusca + " ++++++", "",
                  false, false);
    std::vector<std::string> v_Recusados;
    const std::vector<std::string> arquivos =
        solicitacoes(f_PastaPendentes(), v_Tipo.v_Mascara, v_Recusados);
    // Neither read nor moved: a link would have its target taken for a request.
    for (const std::string& v_Arquivo : v_Recusados) {
        if (f_RecusaNova(v_Arquivo)) {
            p_LinhaEvento(true, f_LinhaCaminhoRecusado(v_Arquivo), "", false, false);
        }
    }
    if (arquivos.empty()) {
        return false;
    }
    const auto cfg = controller().v_CfgMonGenerico();
    const bool v_Direto = v_ListaResultados.Count() == 1 || cfg->v_SincronizarThreads;
    bool v_AlgumEmTrabalho = false;
    bool v_Concluido = false;
    bool v_ErroComm = false;
    int v_EmTrabalho = 0;
    std::size_t v_Proximo = 0;
    for (;;) {
        bool v_SemSlot = false;
        if (v_Concluido) {
            p_ProcessaMensagens(kPausa);
        } else if (v_Proximo < arquivos.size()) {
            const std::string& v_Arquivo = arquivos[v_Proximo];
            if (f_EntradaRecusada(v_Arquivo)) {
                // Swapped for a link since the listing: the next listing names it.
            } else if (f_LerIni(v_Arquivo, kSecao, "Progresso", "") == kConcluido) {
                p_ConcluiSolicitacao(v_Arquivo, f_LerIni(v_Arquivo, kSecao, "Nome", ""), "");
            } else if (const int v_Ind = v_ListaResultados.f_IndQrvResultLiberado(); v_Ind < 0) {
                v_SemSlot = true; // waits for a later activation
            } else {
                TQrvResult& slot = *v_ListaResultados.f_GetItems(v_Ind);
                if (!f_CarregaSolicitacao(v_Arquivo, slot)) {
                    slot.SetResult(kSlotLivre); // taken away meanwhile
                } else if (!v_Tipo.v_Recepcao &&
                           !f_ArquivoEstavel(slot.v_NomeArquivo, cfg->v_SegundosArquivoEstavel)) {
                    slot.SetResult(kSlotLivre); // still being written: stays pending, unreported
                } else {
                    ++v_EmTrabalho;
                    v_AlgumEmTrabalho = true;
                    slot.SetResult(kSlotReservado);
                    if (!cfg->v_SupMsgPrev) {
                        p_LinhaEvento(false,
                                      v_Tipo.v_Recepcao
                                          ? "A receber: " + slot.v_NomeArquivo + ", Origem:" +
                                                slot.v_Origem + ", Destino:" + slot.v_Destino +
                                                ", ISN:" + std::to_string(slot.v_IsnArquivo) +
                                                ", DataEntrada:" +
                                                f_LerIni(v_Arquivo, kSecao, "DataEntrada", "") + "."
                                          : "Arquivo a incluir:" + slot.v_NomeArquivo + ".",
                                      "", false, false);
                    }
                    slot.SetMsgAdicional("");
                    TThreadCadaArquivo* v_Thread = nullptr;
                    if (!v_Direto) {
                        v_Thread = v_Tipo.v_Recepcao ? f_CriaThreadRecebeArquivoAvulso(slot)
                                                     : f_CriaThreadIncluiArquivoAvulso(slot);
                    }
                    if (v_Thread != nullptr) {
                        p_ProcessaMensagens(kPausa);
                    } else {
                        slot.SetThreadArquivoTerminou(true);
                        if (v_Tipo.v_Recepcao) {
                            f_RecebeArquivoAvulso(slot);
                        } else {
                            f_IncluiArquivoAvulso(slot);
                        }
                    }
                }
            }
            ++v_Proximo;
        }
        const bool v_Esgotada = v_Proximo >= arquivos.size();

        if (v_SemSlot || v_EmTrabalho >= v_ListaResultados.Count() || v_Esgotada || v_Concluido) {
            bool v_Recolheu = false;
            for (int i = 0; i < v_ListaResultados.Count(); ++i) {
                TQrvResult& slot = *v_ListaResultados.f_GetItems(i);
                const int codigo = slot.Result();
                if (codigo == kSlotReservado || codigo == kSlotLivre) {
                    continue;
                }
                --v_EmTrabalho;
                p_ContaResultado("", codigo, slot.v_TamanhoArquivo);
                if (codigo != rc::ok) {
                    if (!v_ErroComm && f_ErroComunicacao(codigo)) {
                        v_ErroComm = true;
                    }
                    p_LinhaEvento(true,
                                  "!!! Erro " + std::to_string(codigo) + " na transferência de " +
                                      slot.v_NomeArquivo + ": " + slot.MsgAdicional(),
                                  "", false, false);
                } else if (f_EntradaRecusada(slot.v_ArqCmdAvulso)) {
                    // A request swapped for a link meanwhile is neither written nor moved.
                    p_LinhaEvento(false,
                                  "==> Transferência de " + slot.v_NomeArquivo + " Ok. " +
                                      slot.MsgAdicional(),
                                  "", false, false);
                    p_LinhaEvento(true, f_LinhaCaminhoRecusado(slot.v_ArqCmdAvulso), "", false,
                                  false);
                } else {
                    // Marked done first, so the transfer is never made twice; the request reaches
                    // the done folder only with its line on the disk, and waits in the pending
                    // one, done, until a later activation writes it.
                    f_GravaIni(slot.v_ArqCmdAvulso, kSecao, "Progresso", kConcluido);
                    p_ConcluiSolicitacao(slot.v_ArqCmdAvulso, slot.v_NomeArquivo,
                                         slot.MsgAdicional());
                }
                while (!slot.ThreadArquivoTerminou() && !application_terminating()) {
                    p_ProcessaMensagens(kPausa);
                }
                slot.SetResult(kSlotLivre);
                v_Recolheu = true;
            }
            if (v_SemSlot && !v_Recolheu) {
                p_ProcessaMensagens(kPausa);
            }
        }

        const bool v_Parar = controller().v_FinalizarAplicacao.load() ||
                             application_terminating() ||
                             (v_ErroComm && !cfg->v_ContinuaCiclosAposErroComm);
        if ((v_Esgotada && v_EmTrabalho > 0) || v_Parar) {
            v_Concluido = true;
        }
        if (v_EmTrabalho <= 0 && (v_Esgotada || v_Parar || f_Interromper())) {
            break;
        }
    }
    return v_AlgumEmTrabalho;
}

} // namespace qorvex::agent
