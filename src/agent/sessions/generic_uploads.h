#pragma once

// Generic uploads (session kind 2): files listed in a database table are sent to the network
// service. Other systems insert rows into the uploads table (path of the file, description,
// origin and destination users, download folder for the recipient, what to do with the file
// afterwards); each activation connects to the database, selects the pending rows, sends each
// file over one network session and writes the outcome back into its row. Not tied to tasks:
// table, connection and logon come from the general configuration.

#include <memory>
#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/session/thread_trat_sessao.h"
#include "agent/core/session/trat_sessao.h"
#include "agent/sessions/custom_sql_query.h"
#include "quorvanel/quorvanel_api.h"
#include "transports/database/sql_connection.h"

namespace qorvex::agent {

// One row to send.
struct t_RegIncluiArquivo {
    std::string v_NomeArquivo;
    std::string v_Descricao;
    std::string v_UsrOrigem;
    std::string v_UsrDestino;
    std::string v_DirDnload;
    bool v_ForcaDirDnload = false;
    t_CfgMovAposOp v_CfgMovAposOp;
};

class TTratUploadsGenericos : public TTratSessao {
public:
    explicit TTratUploadsGenericos(TAgenteTratador& controller);
    ~TTratUploadsGenericos() override;

    // Connect, send the pending rows, close (unless the connection is to be kept), report.
    void p_TrataSessao() override;
    // Selects the pending rows and sends them over one network session.
    void p_ProcessaUploadsGenericos();
    // Sends one row's file; the control's result code (5 when the file is missing; 82 counted
    // as sent when the service holds the same content). The file's after-send action waits for
    // the flushed "Envio OK" line and the row's update.
    virtual int f_IncluiArquivoGenerico(quorvanel::TCustomQuorvanelApi& v_QorvApiX,
                                        const t_RegIncluiArquivo& v_RegIncluiArquivo);

    std::unique_ptr<transports::SqlConnection> v_AdoConnection;
    std::unique_ptr<TCustomSqlQuery> qryUploads;
    std::unique_ptr<TCustomSqlQuery> QyUpdate;
    int v_UploadGenIncluidos = 0;
    int v_ErrosInclusao = 0;
    std::string v_DataBaseNameAnt;
    std::string v_UsrAnt;
    std::string v_SenhaAnt;
    bool v_ErroBd = false;

private:
    bool f_ConectaBancoDados();
    bool f_EstabeleceConexao();
    bool f_ColunasPresentes();
    // The row's status after a send; false when the update failed (logged, v_ErroBd set).
    bool f_AtualizaRegistro(const quorvanel::TCustomQuorvanelApi& v_QorvApiX, int v_Resultado);
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoUploadsGenericos.
class TThreadAtivarUploadsGen : public TThreadSessaoDe<TTratUploadsGenericos> {
public:
    using TThreadSessaoDe<TTratUploadsGenericos>::TThreadSessaoDe;
    TTratSessao* TratUploadsGenericos() const { return TratSessao(); }
};

} // namespace qorvex::agent
