#include "agent/sessions/generic_uploads.h"

#include <array>
#include <exception>

#include "agent/core/agent_controller.h"
#include "agent/core/processing/after_operation.h"
#include "agent/sessions/changed_copy.h"
#include "agent/sessions/file_settle.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/transfer_audit.h"
#include "agent/sessions/transfer_codes.h"
#include "quorvanel/result_codes.h"
#include "shared/error_table.h"
#include "shared/files.h"
#include "shared/text.h"
#include "shared/text_case.h"
#include "transports/database/connection_string.h"

namespace qorvex::agent {
namespace {

constexpr int kTipoUploadsGenericos = 2;

// Every column the pass reads or writes.
constexpr std::array<const char*, 15> kColunas = {
    "ISN",           "UPL_STATUS",        "Upl_CaminhoArquivo",   "Upl_Assunto",
    "Upl_UsrOrigem", "Upl_UsrDestino",    "Upl_DiretorioDestino", "Upl_DirDestObrigatorio",
    "Upl_AcaoApos",  "Upl_CaminhoApos",   "Upl_StrAltApos",       "UPL_DATAENTRADA",
    "UPL_ISNARQ",    "UPL_ULTCODRETORNO", "UPL_ULTDATAEXECUCAO"};

// The column holds whatever integer was put in the table, so it is checked before the cast: below
// auNada or above auSequenciar it becomes auNada. An action added outside that range would be read
// as auNada until the bounds here are changed.
t_AcaoApos acao_apos(std::int64_t valor) {
    return valor >= auNada && valor <= auSequenciar ? static_cast<t_AcaoApos>(valor) : auNada;
}

} // namespace

TTratUploadsGenericos::TTratUploadsGenericos(TAgenteTratador& controller)
    : TTratSessao(controller, kTipoUploadsGenericos, "uploads genéricos"),
      v_AdoConnection(std::make_unique<transports::SqlConnection>()),
      qryUploads(std::make_unique<TCustomSqlQuery>()),
      QyUpdate(std::make_unique<TCustomSqlQuery>()) {
    // Both queries point to the one connection without owning it. It is declared before them in
    // the class, so it is destroyed after them.
    qryUploads->DataBaseName = v_AdoConnection.get();
    QyUpdate->DataBaseName = v_AdoConnection.get();
}

TTratUploadsGenericos::~TTratUploadsGenericos() {
    // The result set is closed before the connection it reads from.
    qryUploads->Close();
    v_AdoConnection->Close();
}

bool TTratUploadsGenericos::f_ConectaBancoDados() {
    const auto cfg = controller().v_CfgMonGenerico();
    // The open connection is reused only when base, user and password are all unchanged, the last
    // activation left no database error and the link is still up. A password changed in the
    // configuration therefore takes effect at the next activation.
    if (cfg->v_DataBaseNameUploads == v_DataBaseNameAnt && cfg->v_UsuarioBDUploads == v_UsrAnt &&
        cfg->v_SenhaBDUploads == v_SenhaAnt && !v_ErroBd && v_AdoConnection->Connected()) {
        return true;
    }
    v_AdoConnection->Close();
    // Remembered before the attempt, so after a failed one the settings compare equal; it is
    // v_ErroBd that then forces the new try.
    v_DataBaseNameAnt = cfg->v_DataBaseNameUploads;
    v_UsrAnt = cfg->v_UsuarioBDUploads;
    v_SenhaAnt = cfg->v_SenhaBDUploads;
    return f_EstabeleceConexao();
}

bool TTratUploadsGenericos::f_EstabeleceConexao() {
    // The log shows the string with the user filled in and every password hidden.
    const std::string v_CadeiaLog = transports::f_CadeiaConexaoParaLog(v_DataBaseNameAnt, v_UsrAnt);
    p_LinhaEvento(false, "--> Conectando com Banco de Dados \"" + v_CadeiaLog + "\"...", "", false,
                  false);
    v_AdoConnection->Close();
    const std::string v_Cadeia =
        transports::f_PreencheCadeiaConexao(v_DataBaseNameAnt, v_UsrAnt, v_SenhaAnt);
    // With a blank user, both user and password go to Open as empty strings, even when a password
    // is configured.
    const bool v_ComUsuario = !f_TiraBrancos(v_UsrAnt).empty();
    std::string erro;
    if (!v_AdoConnection->Open(v_Cadeia, v_ComUsuario ? v_UsrAnt : "",
                               v_ComUsuario ? v_SenhaAnt : "", erro)) {
        p_LinhaEvento(true, "!!! Erro Banco de Dados " + v_CadeiaLog + ":" + erro, "", false,
                      false);
        // Keeps f_ConectaBancoDados from taking the reuse path next time.
        v_ErroBd = true;
        return false;
    }
    v_ErroBd = false;
    return true;
}

void TTratUploadsGenericos::p_TrataSessao() {
    // The counters cover one activation, while the connection and v_ErroBd carry over to the next.
    v_UploadGenIncluidos = 0;
    v_ErrosInclusao = 0;
    try {
        if (!f_ConectaBancoDados()) {
            // Leaves without the summary below; f_EstabeleceConexao has already logged the reason.
            return;
        }
        p_ProcessaUploadsGenericos();
        if (!controller().v_CfgMonGenerico()->v_ManterConexaoBD) {
            v_AdoConnection->Close();
        }
    } catch (const std::exception& error) {
        p_LinhaEvento(
            true,
            std::string("!!! Exceção TfrTratUploadsEspecificos.p_ProcessaRotinasProprias:") +
                error.what(),
            "", false, false);
    }
    // Reached after a caught exception too, so rows handled before it are still reported.
    if (v_UploadGenIncluidos == 0) {
        p_LinhaEvento(false, "Não houve inclusão de UploadGen.", "", false, false);
    } else {
        p_LinhaEvento(false, "* " + std::to_string(v_UploadGenIncluidos) + " UploadGen incluídos *",
                      "", false, false);
    }
    if (v_ErrosInclusao > 0) {
        p_LinhaEvento(
            false, "* " + std::to_string(v_ErrosInclusao) + " UploadGen não incluídos por erros *",
            "", false, false);
    }
}

void TTratUploadsGenericos::p_ProcessaUploadsGenericos() {
    const std::string v_NomeTab = controller().v_CfgMonGenerico()->v_NomeTabUploads;
    // The table's name is written into the statements: only a plain name may be.
    if (!transports::f_IdentificadorSqlValido(v_NomeTab)) {
        p_LinhaEvento(true, "!!! Nome inválido para a tabela de uploads: \"" + v_NomeTab + "\"", "",
                      false, false);
        return;
    }
    auto v_QorvApiX = f_InstanciaQorvApiX("");
    if (!v_QorvApiX) {
        return;
    }
    try {
        std::string erro;
        qryUploads->Close();
        qryUploads->RequestLive = false;
        qryUploads->SQL = "SELECT * FROM " + v_NomeTab + " WHERE UPL_STATUS =:UPL_STATUS";
        qryUploads->ParamByName("UPL_STATUS") = std::int64_t{0};
        if (!qryUploads->Open(erro) || !f_ColunasPresentes()) {
            if (!erro.empty()) {
                p_LinhaEvento(true, "!!! Erro ao selecionar registros da tabela de uploads:" + erro,
                              "", false, false);
            }
            v_ErroBd = true;
        } else if (!qryUploads->Eof()) {
            p_LinhaEvento(false, ">>> Abrindo sessão Quorvanel <<<", "", false, false);
            if (controller().f_AbriuSessaoQuorvanel(*v_QorvApiX, t_CfgTarefaEspecifica{}) != 0) {
                p_LinhaEvento(true,
                              "!!! Erro abertura sessao: " +
                                  f_TextoErro(controller().v_UltimoResultAbreSessao()),
                              "", false, false);
            } else {
                const int v_SegundosEstavel =
                    controller().v_CfgMonGenerico()->v_SegundosArquivoEstavel;
                while (!qryUploads->Eof() && !f_Interromper() && !v_ErroBd) {
                    // A file still being written keeps its row as it is, for a later activation.
                    if (!f_ArquivoEstavel(qryUploads->AsString("Upl_CaminhoArquivo"),
                                          v_SegundosEstavel)) {
                        qryUploads->Next();
                        continue;
                    }
                    t_RegIncluiArquivo reg;
                    reg.v_NomeArquivo = qryUploads->AsString("Upl_CaminhoArquivo");
                    reg.v_Descricao = qryUploads->AsString("Upl_Assunto");
                    reg.v_UsrOrigem = qryUploads->AsString("Upl_UsrOrigem");
                    reg.v_UsrDestino = qryUploads->AsString("Upl_UsrDestino");
                    reg.v_DirDnload = qryUploads->AsString("Upl_DiretorioDestino");
                    reg.v_ForcaDirDnload = qryUploads->AsInteger("Upl_DirDestObrigatorio") == 1;
                    reg.v_CfgMovAposOp.v_Acao = acao_apos(qryUploads->AsInteger("Upl_AcaoApos"));
                    reg.v_CfgMovAposOp.v_Caminho = qryUploads->AsString("Upl_CaminhoApos");
                    reg.v_CfgMovAposOp.v_StrAlt = qryUploads->AsString("Upl_StrAltApos");
                    const int v_Resultado = f_IncluiArquivoGenerico(*v_QorvApiX, reg);
                    const bool v_Entregue = v_Resultado == quorvanel::rc::ok ||
                                            (v_Resultado == quorvanel::rc::duplicate &&
                                             v_QorvApiX->MesmoConteudoNoServico);
                    // The line comes before the row: a row marked sent is never taken up again,
                    // so one whose line no log took stays pending with its file, and the next
                    // activation finds the file delivered and moves it with its line.
                    if (!v_Entregue ||
                        f_LinhaAntesDeMover("==> Envio OK: " + reg.v_NomeArquivo + "." +
                                                (v_Resultado == quorvanel::rc::ok
                                                     ? ""
                                                     : " " + f_TextoJaEntregue(reg.v_NomeArquivo)),
                                            "", "Envio OK", reg.v_NomeArquivo)) {
                        // And the file goes only once its row says it was sent: moved before,
                        // it would be sought again and missing.
                        if (f_AtualizaRegistro(*v_QorvApiX, v_Resultado) && v_Entregue) {
                            std::string v_MsgErr;
                            p_TrataArquivoAposOp("", reg.v_NomeArquivo, reg.v_CfgMovAposOp,
                                                 " após transmitir para Quorvanel",
                                                 f_MetodoLinhaEvento(), v_MsgErr);
                        }
                    }
                    qryUploads->Next();
                }
            }
        }
    } catch (const std::exception& error) {
        p_LinhaEvento(true, std::string("!!! Exceção p_ProcessaUploadsGenericos:") + error.what(),
                      "", false, false);
        v_ErroBd = true;
    }
    qryUploads->Close();
    p_LiberaQorvApiX(v_QorvApiX);
}

bool TTratUploadsGenericos::f_ColunasPresentes() {
    std::string faltam;
    // Goes through the whole list instead of stopping at the first gap, so one log line names them
    // all, for example "ISN, Upl_Assunto".
    for (const char* coluna : kColunas) {
        if (!qryUploads->HasField(coluna)) {
            faltam += (faltam.empty() ? "" : ", ") + std::string(coluna);
        }
    }
    if (faltam.empty()) {
        return true;
    }
    p_LinhaEvento(
        true, "!!! Erro ao selecionar registros da tabela de uploads:colunas ausentes: " + faltam,
        "", false, false);
    return false;
}

bool TTratUploadsGenericos::f_AtualizaRegistro(const quorvanel::TCustomQuorvanelApi& v_QorvApiX,
                                               int v_Resultado) {
    namespace rc = quorvanel::rc;
    const bool v_Sucesso = v_Resultado == rc::ok;
    const std::string v_NomeTab = controller().v_CfgMonGenerico()->v_NomeTabUploads;
    QyUpdate->Params.clear();
    QyUpdate->SQL = "Update " + to_upper(v_NomeTab) + " " + "Set UPL_STATUS =:UPL_STATUS, " +
                    "UPL_DATAENTRADA = :UPL_DATAENTRADA, " + "UPL_ISNARQ = :UPL_ISNARQ, " +
                    "UPL_ULTCODRETORNO = :UPL_ULTCODRETORNO, " +
                    "UPL_ULTDATAEXECUCAO = :UPL_ULTDATAEXECUCAO " + "Where ISN = :ISN";
    QyUpdate->ParamByName("ISN") = qryUploads->FieldByName("ISN");
    QyUpdate->ParamByName("UPL_STATUS") = v_Sucesso || v_Resultado == rc::duplicate
                                              ? transports::SqlValue{std::int64_t{1}}
                                              : qryUploads->FieldByName("UPL_STATUS");
    if (v_Sucesso) {
        QyUpdate->ParamByName("UPL_DATAENTRADA") =
            transports::sql_date_time(v_QorvApiX.DataEntrada == 0 ? now() : v_QorvApiX.DataEntrada);
        QyUpdate->ParamByName("UPL_ISNARQ") = std::int64_t{v_QorvApiX.IsnArquivo};
    } else {
        QyUpdate->ParamByName("UPL_DATAENTRADA") = qryUploads->FieldByName("UPL_DATAENTRADA");
        QyUpdate->ParamByName("UPL_ISNARQ") = qryUploads->FieldByName("UPL_ISNARQ");
    }
    QyUpdate->ParamByName("UPL_ULTCODRETORNO") = std::int64_t{v_Resultado};
    QyUpdate->ParamByName("UPL_ULTDATAEXECUCAO") = transports::sql_date_time(now());
    std::string erro;
    if (!QyUpdate->ExecSQL(erro)) {
        p_LinhaEvento(true, "!!! Erro ao atualizar tabela de uploads:" + erro, "", false, false);
        v_ErroBd = true;
        return false;
    }
    return true;
}

int TTratUploadsGenericos::f_IncluiArquivoGenerico(quorvanel::TCustomQuorvanelApi& v_QorvApiX,
                                                   const t_RegIncluiArquivo& r) {
    TAuditoriaArquivo v_Auditoria(*this, "", "upload", r.v_NomeArquivo);
    // The file the row names, as it is now: the send opens that very file.
    const auto v_Antes = f_IdentidadeArquivo(r.v_NomeArquivo);
    if (!v_Antes && f_EntradaRecusada(r.v_NomeArquivo)) {
        ++v_ErrosInclusao;
        if (f_RecusaNova(r.v_NomeArquivo)) {
            p_LinhaEvento(true, f_LinhaCaminhoRecusado(r.v_NomeArquivo), "", false, false);
        }
        v_Auditoria.p_Resultado(quorvanel::rc::file_not_found, f_MotivoRecusa(r.v_NomeArquivo));
        return quorvanel::rc::file_not_found;
    }
    if (!f_ArquivoExiste(r.v_NomeArquivo)) {
        p_LinhaEvento(true,
                      "!!! Arquivo \"" + r.v_NomeArquivo +
                          "\" nao encontrado para ser transmitido ao Quorvanel.",
                      "", false, false);
        v_Auditoria.p_Resultado(quorvanel::rc::file_not_found, "nao encontrado");
        return quorvanel::rc::file_not_found;
    }
    p_LinhaEvento(false,
                  "--> Incluir Arquivo:" + r.v_NomeArquivo + " Origem:" + r.v_UsrOrigem +
                      " Destino:" + r.v_UsrDestino,
                  "", false, false);
    v_QorvApiX.OnProgressMessage = [this](quorvanel::TQuorvanelAPIX&, const std::string& texto) {
        p_OnProgressTransferencias(texto);
    };
    v_QorvApiX.IdentidadeEsperada = v_Antes;
    int v_Resultado =
        v_QorvApiX.f_AdicionaArquivo(r.v_NomeArquivo, r.v_Descricao, r.v_UsrOrigem, r.v_UsrDestino,
                                     0, "", r.v_DirDnload, r.v_ForcaDirDnload, false, 0, 0);
    if (v_Resultado == quorvanel::rc::ok) {
        // One control sends every row: what it holds of an earlier file is no part of this one.
        v_Auditoria.p_Controle(v_QorvApiX, r.v_UsrDestino);
    }
    if (v_QorvApiX.ArquivoRecusado) {
        ++v_ErrosInclusao;
        p_LinhaEvento(true, f_LinhaCaminhoRecusado(r.v_NomeArquivo), "", false, false);
    } else if ((v_Resultado == quorvanel::rc::ok || v_Resultado == quorvanel::rc::duplicate) &&
               f_MudouDuranteEnvio(r.v_NomeArquivo, v_Antes)) {
        ++v_ErrosInclusao;
        p_LinhaEvento(true,
                      "!!! " + f_RetiraCopiaAlterada(v_QorvApiX, v_Resultado == quorvanel::rc::ok,
                                                     r.v_NomeArquivo),
                      "", false, false);
        v_Resultado = quorvanel::rc::changed_while_sent;
    } else if (v_Resultado == quorvanel::rc::duplicate && v_QorvApiX.MesmoConteudoNoServico) {
        // The service holds these very bytes for the destination (sent before by another way, or
        // by an activation whose line no log took): a delivery, not an error.
        ++v_UploadGenIncluidos;
    } else if (v_Resultado != quorvanel::rc::ok) {
        ++v_ErrosInclusao;
        p_LinhaEvento(true,
                      "!!! Erro inclusao de arquivos: " + f_TextoErro(v_Resultado) + " (" +
                          r.v_NomeArquivo + " Origem:" + r.v_UsrOrigem +
                          " Destino:" + r.v_UsrDestino + ")",
                      "", false, false);
    } else {
        ++v_UploadGenIncluidos;
        // The file's action comes later, once its line and its row are written: the one it will
        // take is the one the row names.
        v_Auditoria.v_Apos = f_AposOpAuditoria(r.v_CfgMovAposOp, {});
    }
    v_Auditoria.p_Resultado(
        v_Resultado, v_Resultado == quorvanel::rc::ok ? std::string() : f_TextoErro(v_Resultado));
    return v_Resultado;
}

} // namespace qorvex::agent
