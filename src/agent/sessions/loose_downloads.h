#pragma once

// Loose downloads (session kind 4): receptions that other programs request with "DA*.ini" files
// in the data folder's "Avulsos/Executando/Downloads" (see loose_requests.h). Each names the
// network identifier of the file and the folder to receive it into.

#include "agent/core/qrv_result.h"
#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_trat_sessao.h"
#include "agent/sessions/loose_requests.h"

namespace qorvex::agent {

class TTratDownloadsAvulsos : public TTratAvulsos {
public:
    explicit TTratDownloadsAvulsos(TAgenteTratador& controller);

    // Receives the slot's file into its folder; the control's result code, also in the slot.
    int f_RecebeArquivoAvulso(TQrvResult& v_QrvResult) override;
    TThreadCadaArquivo* f_CriaThreadRecebeArquivoAvulso(TQrvResult& v_QrvResult) override;
};

class TThreadRecebeArquivoAvulso : public TThreadCadaArquivo {
public:
    using TThreadCadaArquivo::TThreadCadaArquivo;

protected:
    void Execute() override;
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoEntradasAvulsas.
class TThreadAtivarEntradasAvulsas : public TThreadSessaoDe<TTratDownloadsAvulsos> {
public:
    using TThreadSessaoDe<TTratDownloadsAvulsos>::TThreadSessaoDe;
};

} // namespace qorvex::agent
