/*
 * Ties the keys of the general file to fields of the general record: each row gives a section, a
 * key, a default, the rule that reads the text, and the field that holds the result. The three
 * tables are built on first use and then shared read-only, so loading and saving work from the
 * same rows. Row order matters, because some defaults are taken from the record or the file while
 * the load is under way. The two functions at the end name the sections and keys of the activation
 * windows, which these tables leave out.
 */
#include "agent/core/config/general_config_keys.h"

#include <array>

#include "agent/core/config/key_table_rows.h"
#include "agent/core/config/password_coding.h"
#include "shared/text.h"

namespace qorvex::agent {

namespace {

using Rec = t_CfgMonGenerico;
using R = ReadRule;

// Section names as they stand in existing files. Changing one makes values already stored under
// the old name invisible to a load, which then quietly takes the defaults.
constexpr const char* kQ = "Quorvanel";
constexpr const char* kT = "TrataArquivosQuorvanel";
constexpr const char* kL = "Logs";
constexpr const char* kN = "NotificacoesMail";

} // namespace

// Numbers in square brackets in the field column index arrays by session kind, in the order
// window_section lists the kinds: 0 is the entries, 1 the receipts, up to 6 and 7 for FTP
// downloads and uploads. The Tx keys go to index 1 and the Rx keys to index 0, although Tx comes
// first in the file. A new kind needs its interval, activation and report rows, and its window
// section, at the same index.
const KeyTable<Rec>& general_quorvanel_keys() {
    // A computed default is evaluated during the load, not when the table is built, so it sees the
    // record as filled so far. The intervals of kinds 1 to 3 fall back to entry 0, which their
    // preceding row has just set: with TempoDormeConsultaQuorvanel at 60000 and no other interval
    // key, kinds 0 to 3 get 60000 and kinds 4 to 7 get 150000. Moving that first row below them
    // would give them the interval of the previous load.
    static const KeyTable<Rec> table = {
        row<Rec>(kQ, "ReinstanciaOcx", "NAO", R::EqualsSim, FIELD(v_ReinstanciaOcx)),
        row<Rec>(kQ, "ContextoLogon", "QUORVANEL", R::Text, FIELD(v_ContextoQuorvanelLogon)),
        row<Rec>(kQ, "UsuarioLogon", "TRATADOR", R::Text, FIELD(v_UsuarioQuorvanelLogon)),
        row<Rec>(kQ, "SenhaLogon", DEFAULT(f_CodificaSenha(ctx.padroes.senha_logon)), R::Password,
                 FIELD(v_SenhaQuorvanelLogon)),
        row<Rec>(kQ, "ArqConfig", "", R::Text, FIELD(v_NomeCfgQuorvanel)),
        row<Rec>(kQ, "QtdMaxAcoesParalelas", "1", R::ReadOnly, {}),
        row<Rec>(kQ, "QtdMaxSimultTx", DEFAULT(in.f_LerArqIniDef(kQ, "QtdMaxAcoesParalelas", "1")),
                 R::Integer, FIELD(v_QtdMaxSimult[1])),
        row<Rec>(kQ, "QtdMaxSimultRx", DEFAULT(in.f_LerArqIniDef(kQ, "QtdMaxAcoesParalelas", "1")),
                 R::Integer, FIELD(v_QtdMaxSimult[0])),
        row<Rec>(kQ, "QtdMaxErrosExcecao", "3", R::Integer, FIELD(v_QtdMaxErrosExcecao)),
        row<Rec>(kQ, "TarefasParaleloTx", DEFAULT(std::to_string(r.v_TarefasParalelo[1])),
                 R::Integer, FIELD(v_TarefasParalelo[1])),
        row<Rec>(kQ, "TarefasParaleloRx", DEFAULT(std::to_string(r.v_TarefasParalelo[0])),
                 R::Integer, FIELD(v_TarefasParalelo[0])),
        // The FTP kinds run the tasks of different servers side by side (one lane per server).
        row<Rec>(kQ, "TarefasParaleloDnFtp", "4", R::Integer, FIELD(v_TarefasParalelo[6])),
        row<Rec>(kQ, "TarefasParaleloUpFtp", "4", R::Integer, FIELD(v_TarefasParalelo[7])),
        row<Rec>(kQ, "TarefasParaleloEmail", DEFAULT(f_SimNao(r.v_TarefasParaleloEmail)), R::Truthy,
                 FIELD(v_TarefasParaleloEmail)),
        row<Rec>(kQ, "ContinuaCiclosAposErroComm", "NÃO", R::Truthy,
                 FIELD(v_ContinuaCiclosAposErroComm)),
        row<Rec>(kQ, "SincronizarThreads", "SIM", R::Truthy, FIELD(v_SincronizarThreads)),
        row<Rec>(kQ, "UsarSubPastasTarefas", "NÃO", R::Truthy, FIELD(v_UsarSubPastasTarefas)),
        row<Rec>(kQ, "VisualizarStatus", "", R::WrittenOnly, FIELD(v_VisualizarStatus)),
        row<Rec>(kQ, "VisualizarProgresso", "", R::WrittenOnly, FIELD(v_VisualizarProgresso)),
        row<Rec>(kQ, "HabilitaVisualizar", "", R::WrittenOnly, FIELD(v_HabilitaVisualizar)),
        row<Rec>(kT, "TempoDormeConsultaQuorvanel", "150000", R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[0])),
        row<Rec>(kT, "TempoDormeConsultaRecibos",
                 DEFAULT(std::to_string(r.v_TempoDormeConsulta[0])), R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[1])),
        row<Rec>(kT, "TempoDormeConsultaUploadGen",
                 DEFAULT(std::to_string(r.v_TempoDormeConsulta[0])), R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[2])),
        row<Rec>(kT, "TempoDormeConsultaComandos",
                 DEFAULT(std::to_string(r.v_TempoDormeConsulta[0])), R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[3])),
        row<Rec>(kT, "TempoDormeConsultaDownloadsAvulsos", "150000", R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[4])),
        row<Rec>(kT, "TempoDormeConsultaUploadsAvulsos", "150000", R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[5])),
        row<Rec>(kT, "TempoDormeConsultaDownloadsFtp", "150000", R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[6])),
        row<Rec>(kT, "TempoDormeConsultaUploadsFtp", "150000", R::StrictInteger,
                 FIELD(v_TempoDormeConsulta[7])),
        row<Rec>(kT, "SegundosArquivoEstavel", "3", R::Integer, FIELD(v_SegundosArquivoEstavel)),
        row<Rec>(kT, "DespertarComArquivos", "SIM", R::Truthy, FIELD(v_DespertarComArquivos)),
        row<Rec>(kT, "AtivarEntradas", "SIM", R::EqualsSim, FIELD(v_Ativar[0])),
        row<Rec>(kT, "AtivarRecibos", "SIM", R::EqualsSim, FIELD(v_Ativar[1])),
        row<Rec>(kT, "AtivarGenericos", "NÃO", R::EqualsSim, FIELD(v_Ativar[2])),
        row<Rec>(kT, "AtivarComandos", "NÃO", R::EqualsSim, FIELD(v_Ativar[3])),
        row<Rec>(kT, "AtivarDownloadsAvulsos", "SIM", R::EqualsSim, FIELD(v_Ativar[4])),
        row<Rec>(kT, "AtivarUploadsAvulsos", "SIM", R::EqualsSim, FIELD(v_Ativar[5])),
        row<Rec>(kT, "AtivarDownloadsFtp", "SIM", R::EqualsSim, FIELD(v_Ativar[6])),
        row<Rec>(kT, "AtivarUploadsFtp", "SIM", R::EqualsSim, FIELD(v_Ativar[7])),
    };
    // Two other fallbacks differ in source. QtdMaxSimultTx and QtdMaxSimultRx take
    // QtdMaxAcoesParalelas from the file, so a file holding just that key at 5 gives 5 to both,
    // and a file with none of the three gives 1. TarefasParaleloTx and TarefasParaleloRx take the
    // record's own value, so deleting the key from the file keeps the number of the previous load.
    return table;
}

// The default paths are joined to the data folder without adding a separator, so ctx.data has to
// end in one: "/srv/q/" gives "/srv/q/Erros.log", while "/srv/q" would give "/srv/qErros.log", a
// file beside the folder.
const KeyTable<Rec>& general_log_keys() {
    // The static is initialised once even when several threads make the first call together, and
    // the returned reference stays valid until the program ends.
    static const KeyTable<Rec> table = {
        row<Rec>(kL, "ArqLogErros", DEFAULT(ctx.data + "Erros.log"), R::Text, FIELD(v_ArqLogErros)),
        row<Rec>(kL, "ArqMetricas", DEFAULT(ctx.data + "Metricas/qorvex.prom"), R::Text,
                 FIELD(v_ArqMetricas)),
        row<Rec>(kL, "ArqRelatorio", DEFAULT(ctx.data + "EventosEntradas.txt"), R::Text,
                 FIELD(v_ArqRelat[0])),
        row<Rec>(kL, "ArqRelatorioUploadsEspecificos",
                 DEFAULT(ctx.data + "EventosUploadsEspecificos.txt"), R::Text,
                 FIELD(v_ArqRelat[1])),
        row<Rec>(kL, "ArqRelatorioUploadGenericos",
                 DEFAULT(ctx.data + "EventosUploadsGenericos.txt"), R::Text, FIELD(v_ArqRelat[2])),
        row<Rec>(kL, "ArqRelatorioComandos", DEFAULT(ctx.data + "EventosComandos.txt"), R::Text,
                 FIELD(v_ArqRelat[3])),
        row<Rec>(kL, "ArqRelatorioDownloadsAvulsos",
                 DEFAULT(ctx.data + "EventosEntradasAvulsas.txt"), R::Text, FIELD(v_ArqRelat[4])),
        row<Rec>(kL, "ArqRelatorioUploadsAvulsos", DEFAULT(ctx.data + "EventosUploadsAvulsos.txt"),
                 R::Text, FIELD(v_ArqRelat[5])),
        row<Rec>(kL, "ArqRelatorioDownloadsFtp", DEFAULT(ctx.data + "EventosDownloadsFtp.txt"),
                 R::Text, FIELD(v_ArqRelat[6])),
        row<Rec>(kL, "ArqRelatorioUploadsFtp", DEFAULT(ctx.data + "EventosUploadsFtp.txt"), R::Text,
                 FIELD(v_ArqRelat[7])),
        row<Rec>(kL, "GeraLogErros", "SIM", R::EqualsSim, FIELD(v_GeraLogErros)),
        row<Rec>(kL, "GeraLogErrosParcial", "Não", R::EqualsSim, FIELD(v_GeraLogErrosParcial)),
        upper_bool(row<Rec>(kL, "GeraLogEventos", "SIM", R::EqualsSim, FIELD(v_GeraLogEventos))),
        row<Rec>(kL, "SuprimeMensagensPrevias", "SIM", R::EqualsSim, FIELD(v_SupMsgPrev)),
        row<Rec>(kL, "FormaGeracaoLog", "0", R::Integer, FIELD(v_FormaGeracaoLog)),
        row<Rec>(kL, "HistoricoDiasMaximo", "90", R::Integer64, FIELD(v_HistoricoDiasMaximo)),
        row<Rec>(kL, "HistoricoTamanhoMaximoMB", "256", R::Integer64,
                 FIELD(v_HistoricoTamanhoMaximoMB)),
        row<Rec>(kL, "LogsAfastadosDiasMaximo", "30", R::Integer64,
                 FIELD(v_LogsAfastadosDiasMaximo)),
        row<Rec>(kL, "LogsAfastadosTamanhoMaximoMB", "8192", R::Integer64,
                 FIELD(v_LogsAfastadosTamanhoMaximoMB)),
    };
    return table;
}

// DataBaseName can hold a whole connection string, password included, so its row is marked to
// appear in the history with that password hidden. When it is missing or empty it takes AliasBD,
// and "BDUploads" when that is missing too. AliasBD fills no field of its own.
const KeyTable<Rec>& general_other_keys() {
    static const KeyTable<Rec> table = {
        row<Rec>("FTPMainframe", "DescartaDnFtpZero", "NÃO", R::Truthy, FIELD(v_DescartaDnFtpZero)),
        row<Rec>("BDUploads", "AliasBD", "BDUploads", R::ReadOnly, {}),
        shown_as_connection_string(
            row<Rec>("BDUploads", "DataBaseName",
                     DEFAULT(in.f_LerArqIniDef("BDUploads", "AliasBD", "BDUploads")), R::Text,
                     FIELD(v_DataBaseNameUploads))),
        row<Rec>("BDUploads", "Usuario", "", R::Text, FIELD(v_UsuarioBDUploads)),
        row<Rec>("BDUploads", "Senha", "", R::Password, FIELD(v_SenhaBDUploads)),
        row<Rec>("BDUploads", "TabUploads", "CUploads", R::Text, FIELD(v_NomeTabUploads)),
        row<Rec>("ConexaoBD", "Manter", "Não", R::EqualsSim, FIELD(v_ManterConexaoBD)),
        row<Rec>(kN, "EnvMailErros", "Não", R::Truthy, FIELD(v_EnvMailErros)),
        row<Rec>(kN, "SGeralMailErros", "Não", R::Truthy, FIELD(v_SGeralMailErros)),
        row<Rec>(kN, "SUpQuorvanelMailErros", "Não", R::Truthy, FIELD(v_SUpQuorvanelMailErros)),
        row<Rec>(kN, "SDnQuorvanelMailErros", "Não", R::Truthy, FIELD(v_SDnQuorvanelMailErros)),
        row<Rec>(kN, "SUpAvulsosQuorvanelMailErros", "Não", R::Truthy,
                 FIELD(v_SUpAvulsosQuorvanelMailErros)),
        row<Rec>(kN, "SDnAvulsosQuorvanelMailErros", "Não", R::Truthy,
                 FIELD(v_SDnAvulsosQuorvanelMailErros)),
        row<Rec>(kN, "SUpGenErros", "Não", R::Truthy, FIELD(v_SUpGenErros)),
        row<Rec>(kN, "SComandosMailErros", "Não", R::Truthy, FIELD(v_SComandosMailErros)),
        row<Rec>(kN, "SUpFtpMailErros", "Não", R::Truthy, FIELD(v_SUpFtpMailErros)),
        row<Rec>(kN, "SDnFtpMailErros", "Não", R::Truthy, FIELD(v_SDnFtpMailErros)),
        row<Rec>(kN, "SMailOrigemErros", DEFAULT(ctx.padroes.mail_origem), R::Text,
                 FIELD(v_MailOrigemErros)),
        row<Rec>(kN, "SMailDestErros", DEFAULT(ctx.padroes.mail_destino), R::Text,
                 FIELD(v_MailDestErros)),
        row<Rec>(kN, "ServSmtp", DEFAULT(ctx.padroes.serv_smtp), R::Text, FIELD(v_ServSmtp)),
        row<Rec>(kN, "PeriodMailErros", "0", R::Integer, FIELD(v_PeriodMailErros)),
        row<Rec>(kN, "CorpoMailErros", "[TextoAutomatico]", R::Escaped, FIELD(v_CorpoMailErros)),
        row<Rec>(kN, "AssuntoMailErros", "[AssuntoAutomatico]", R::Text, FIELD(v_AssuntoMailErros)),
        row<Rec>("Tarefas", "ModoExibicao", "0", R::Integer, FIELD(v_ModoExibicaoTarefasCfg)),
    };
    return table;
}

// The position in the list is the session kind, so reordering the names would give each kind the
// window of another.
const char* window_section(int kind) {
    // The array size comes from kSessionKinds: a name too many does not compile, but a name too
    // few compiles and leaves a null pointer in the last place.
    static constexpr std::array<const char*, kSessionKinds> kSections = {
        "Ativacoes",
        "AtivacoesRecibos",
        "AtivacoesUploadGen",
        "AtivacoesComandos",
        "AtivacoesDownloadsAvulsos",
        "AtivacoesUploadsAvulsos",
        "AtivacoesDownloadsFtp",
        "AtivacoesUploadsFtp"};
    // A kind outside the list throws std::out_of_range. A negative one does too, since the cast
    // turns it into a very large index.
    return kSections.at(static_cast<std::size_t>(kind));
}

// Numbers are written without leading zeros, so weekday 2 and hour 7 give "ck2_7", not "ck2_07".
// The underscore keeps cells apart: 1 and 12 give "ck1_12", 11 and 2 give "ck11_2". Neither number
// is checked for range here.
std::string window_key(int weekday, int hour) {
    return "ck" + std::to_string(weekday) + "_" + std::to_string(hour);
}

} // namespace qorvex::agent
