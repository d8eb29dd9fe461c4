#pragma once

// Loose uploads (session kind 5): sends that other programs request with "UA*.ini" files in the
// data folder's "Avulsos/Executando/Uploads" (see loose_requests.h). Each names the local file
// (full path), the user it goes to and the description sent with it.

#include "agent/core/qrv_result.h"
#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_trat_sessao.h"
#include "agent/sessions/loose_requests.h"
#include "agent/sessions/wake_folders.h"

namespace qorvex::agent {

// The folder of the loose upload requests waiting to be carried out.
PastaDespertar f_PastaDespertarUploadsAvulsos(const std::string& data_folder);

class TTratUploadsAvulsos : public TTratAvulsos {
public:
    explicit TTratUploadsAvulsos(TAgenteTratador& controller);

    // Sends the slot's file; 1 when it was sent, 0 otherwise (the slot holds the result code
    // and message either way).
    int f_IncluiArquivoAvulso(TQrvResult& v_QrvResult) override;
    TThreadCadaArquivo* f_CriaThreadIncluiArquivoAvulso(TQrvResult& v_QrvResult) override;
};

class TThreadIncluiArquivoAvulso : public TThreadCadaArquivo {
public:
    using TThreadCadaArquivo::TThreadCadaArquivo;

protected:
    void Execute() override;
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoUploadsAvulsos.
class TThreadAtivarUploadsAvulsos : public TThreadSessaoDe<TTratUploadsAvulsos> {
public:
    using TThreadSessaoDe<TTratUploadsAvulsos>::TThreadSessaoDe;
};

} // namespace qorvex::agent
