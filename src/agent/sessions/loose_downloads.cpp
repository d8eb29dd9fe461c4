#include "agent/sessions/loose_downloads.h"

#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "agent/sessions/interrupted_receptions.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/transfer_audit.h"
#include "agent/sessions/transfer_codes.h"
#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "shared/error_table.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {
namespace {

namespace rc = quorvanel::rc;

constexpr int kTipoDownloadsAvulsos = 4;
constexpr t_TipoAvulso kDownloadsAvulsos{
    "Avulsos/Executando/Downloads", "Avulsos/Concluidos/Downloads", "DA*.ini", "DnloadsAv", true};

} // namespace

TTratDownloadsAvulsos::TTratDownloadsAvulsos(TAgenteTratador& controller)
    : TTratAvulsos(controller, kTipoDownloadsAvulsos, "downloads Avulsos", kDownloadsAvulsos) {}

int TTratDownloadsAvulsos::f_RecebeArquivoAvulso(TQrvResult& v_QrvResult) {
    TAuditoriaArquivo v_Auditoria(*this, "", "download",
                                  f_ComBarra(v_QrvResult.v_CaminhoSaida) +
                                      quorvanel::plain_file_name(v_QrvResult.v_NomeArquivo),
                                  &v_QrvResult);
    auto v_QorvApiX = f_InstanciaQorvApiX("");
    if (!v_QorvApiX) {
        v_QrvResult.SetResult(rc::exception);
        return rc::exception;
    }
    int codigo = rc::exception;
    try {
        codigo = f_AbreSessaoDoSlot(*v_QorvApiX, v_QrvResult);
        if (codigo == rc::ok) {
            for (int tentativa = 1; tentativa <= 2; ++tentativa) {
                if (!v_QorvApiX->SessaoAberta) {
                    // The service dropped the session: one new logon, then the file.
                    codigo = f_AbreSessaoDoSlot(*v_QorvApiX, v_QrvResult);
                    if (codigo != rc::ok) {
                        break;
                    }
                }
                v_QorvApiX->ChaveDecifracao.clear();
                v_QorvApiX->ReceberArquivoEmExpurgo = v_QrvResult.v_Expurgo;
                v_QorvApiX->ForceTipoCript = v_QrvResult.v_TipoCript;
                f_CriaPastas(v_QrvResult.v_CaminhoSaida);
                for (const std::string& v_Resto :
                     f_RemoveRecepcoesInterrompidas(v_QrvResult.v_CaminhoSaida)) {
                    p_LinhaEvento(false, "Removido temporário de recepção interrompida: " + v_Resto,
                                  "", false, false);
                }
                codigo = v_QorvApiX->f_ObtemArquivo(v_QrvResult.v_IsnArquivo,
                                                    v_QrvResult.v_CaminhoSaida);
                if (codigo == rc::ok) {
                    v_QrvResult.v_TimeStamp = now();
                }
                if (tentativa == 2 || !f_CodigoParaRepetir(codigo) || f_Interromper()) {
                    break;
                }
            }
            if (codigo != rc::ok && codigo != rc::exception && codigo != rc::size_mismatch) {
                v_QrvResult.SetMsgAdicional("Erro Obtendo arquivo: " + std::to_string(codigo) +
                                            " - " + f_TextoErro(codigo));
            }
            if (v_QorvApiX->ArquivoRecusado) {
                v_QrvResult.SetMsgAdicional(
                    f_MotivoRecusa(f_ComBarra(v_QrvResult.v_CaminhoSaida) +
                                   quorvanel::plain_file_name(v_QrvResult.v_NomeArquivo)));
            }
            if (codigo == rc::ok) {
                v_QrvResult.v_TamanhoArquivo = v_QorvApiX->Tamanho64;
                v_QrvResult.v_CaminhoSaida = v_QorvApiX->CaminhoSaida;
                v_Auditoria.v_Arquivo = v_QorvApiX->CaminhoSaida;
                v_Auditoria.p_Controle(*v_QorvApiX);
            }
            v_QrvResult.SetResult(codigo);
        }
    } catch (const std::exception& error) {
        codigo = rc::exception;
        v_QrvResult.SetMsgAdicional(error.what());
        v_QrvResult.SetResult(codigo);
    }
    p_LiberaQorvApiX(v_QorvApiX);
    return codigo;
}

TThreadCadaArquivo*
TTratDownloadsAvulsos::f_CriaThreadRecebeArquivoAvulso(TQrvResult& v_QrvResult) {
    return TThreadCadaArquivo::p_Inicia<TThreadRecebeArquivoAvulso>(*this, v_QrvResult);
}

void TThreadRecebeArquivoAvulso::Execute() {
    try {
        // The code returned here is dropped; the worker reads it from the slot.
        v_TratSessao.f_RecebeArquivoAvulso(v_QrvResult);
    } catch (const std::exception& error) {
        p_RegistraExcecao(std::string("Excecao em TThreadRecebeArquivoAvulso.p_Executar:") +
                          error.what());
    }
}

} // namespace qorvex::agent
