#include "agent/sessions/loose_uploads.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "agent/core/session/thread_sync.h"
#include "agent/sessions/changed_copy.h"
#include "agent/sessions/file_settle.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/transfer_audit.h"
#include "agent/sessions/transfer_codes.h"
#include "quorvanel/result_codes.h"
#include "shared/error_table.h"
#include "shared/files.h"

namespace qorvex::agent {
namespace {

namespace rc = quorvanel::rc;

constexpr int kTipoUploadsAvulsos = 5;
constexpr t_TipoAvulso kUploadsAvulsos{"Avulsos/Executando/Uploads", "Avulsos/Concluidos/Uploads",
                                       "UA*.ini", "UploadsAv", false};

} // namespace

PastaDespertar f_PastaDespertarUploadsAvulsos(const std::string& data_folder) {
    return {data_folder + kUploadsAvulsos.v_PastaPendentes + "/", kUploadsAvulsos.v_Mascara,
            kTipoUploadsAvulsos, true};
}

TTratUploadsAvulsos::TTratUploadsAvulsos(TAgenteTratador& controller)
    : TTratAvulsos(controller, kTipoUploadsAvulsos, "uploads Avulsos", kUploadsAvulsos) {}

int TTratUploadsAvulsos::f_IncluiArquivoAvulso(TQrvResult& v_QrvResult) {
    const std::string& v_Arquivo = v_QrvResult.v_NomeArquivo;
    TAuditoriaArquivo v_Auditoria(*this, "", "upload", v_Arquivo, &v_QrvResult);
    // The file the request names, as it is now: the send opens that very file.
    const auto v_Antes = f_IdentidadeArquivo(v_Arquivo);
    if (!v_Antes && f_EntradaRecusada(v_Arquivo)) {
        v_QrvResult.SetMsgAdicional(f_MotivoRecusa(v_Arquivo));
        v_QrvResult.SetResult(rc::file_not_found);
        return 0;
    }
    if (!f_ArquivoExiste(v_Arquivo)) {
        v_QrvResult.SetMsgAdicional("Arquivo \"" + v_Arquivo + "\" não encontrado.");
        v_QrvResult.SetResult(rc::file_not_found);
        return 0;
    }
    int codigo = rc::exception;
    std::string v_Msg;
    try {
        auto v_QorvApiX = f_InstanciaQorvApiX("");
        if (!v_QorvApiX) {
            v_QrvResult.SetResult(rc::exception);
            return 0;
        }
        v_QorvApiX->IdentidadeEsperada = v_Antes;
        for (int tentativa = 1; tentativa <= 2; ++tentativa) {
            if (tentativa == 2) {
                p_ProcessaMensagens(std::chrono::milliseconds(0));
                v_QrvResult.SetMsgAdicional("");
            }
            codigo = f_AbreSessaoDoSlot(*v_QorvApiX, v_QrvResult);
            if (codigo == rc::ok) {
                codigo = v_QorvApiX->f_AdicionaArquivo(v_Arquivo, v_QrvResult.v_Assunto, "",
                                                       v_QrvResult.v_Destino, 0, "", "", false,
                                                       false, 0, 0);
                v_QrvResult.v_TimeStamp = now();
            }
            if (tentativa == 2 || !f_CodigoParaRepetir(codigo) || f_Interromper()) {
                break;
            }
        }
        if (v_QorvApiX->ArquivoRecusado) {
            v_QrvResult.SetMsgAdicional(f_MotivoRecusa(v_Arquivo));
        } else if (codigo == rc::ok && f_MudouDuranteEnvio(v_Arquivo, v_Antes)) {
            codigo = rc::changed_while_sent;
            v_QrvResult.SetMsgAdicional(f_RetiraCopiaAlterada(*v_QorvApiX, true, v_Arquivo));
        } else if (codigo != rc::ok) {
            v_Msg = "Erro inclusao de arquivos: " + f_TextoErro(codigo) + " (" + v_Arquivo + ")";
        }
        v_Auditoria.p_Controle(*v_QorvApiX, v_QrvResult.v_Destino);
        p_LiberaQorvApiX(v_QorvApiX);
        if (v_QrvResult.MsgAdicional().empty()) {
            v_QrvResult.SetMsgAdicional(v_Msg);
        }
        v_QrvResult.SetResult(codigo);
    } catch (const std::exception& error) {
        codigo = rc::exception;
        v_QrvResult.SetMsgAdicional(error.what());
        v_QrvResult.SetResult(codigo);
    }
    return codigo == rc::ok ? 1 : 0;
}

TThreadCadaArquivo* TTratUploadsAvulsos::f_CriaThreadIncluiArquivoAvulso(TQrvResult& v_QrvResult) {
    return TThreadCadaArquivo::p_Inicia<TThreadIncluiArquivoAvulso>(*this, v_QrvResult);
}

void TThreadIncluiArquivoAvulso::Execute() {
    try {
        v_TratSessao.f_IncluiArquivoAvulso(v_QrvResult);
    } catch (const std::exception& error) {
        p_RegistraExcecao(error.what());
    }
}

} // namespace qorvex::agent
