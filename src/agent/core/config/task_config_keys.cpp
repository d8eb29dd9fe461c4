#include "agent/core/config/task_config_keys.h"

#include <cmath>

#include "agent/core/config/key_table_rows.h"
#include "agent/core/config/password_coding.h"
#include "agent/core/config/value_forms.h"

namespace qorvex::agent {

namespace {

using R = ReadRule;

// Midnight of the context's current day as a whole number: 45000.75 gives 45000.
TDateTime today(const LoadContext& ctx) {
    return std::floor(ctx.agora);
}
// The fraction of the day that today() drops: 45000.75 gives 0.75, which is 18:00. Both use
// ctx.agora, so they describe the same instant.
TDateTime time_now(const LoadContext& ctx) {
    return ctx.agora - std::floor(ctx.agora);
}

// Section names as they stand in the task files. Changing a text here makes loads miss the values
// already stored and fall back to the defaults.
constexpr const char* kU = "Uploads";
constexpr const char* kTQ = "TrataArquivosQuorvanel";
constexpr const char* kPM = "ProcessarNoMainframe";
constexpr const char* kF = "FiltrosConsulta";
constexpr const char* kFM = "FTPMainframe";

} // namespace

// Defaults built from ctx.tarefa name the task: for a task "ABC" without the key, the description
// becomes "Atividades da tarefa ABC". "Descricao" occurs in two sections and fills two different
// fields.
const KeyTable<t_CfgTarefaEspecifica>& task_head_keys() {
    using Rec = t_CfgTarefaEspecifica;
    // The logon password's default is encoded first, so that it has the same form as a stored
    // value when the R::Password rule reads it. The R::WrittenOnly rows are not read back;
    // load_task_config clears their fields. The last argument of ENUM has to match the
    // enumeration: 3 covers the values 0, 1 and 2.
    static const KeyTable<Rec> table = {
        row<Rec>("Tarefa", "Descricao", DEFAULT("Atividades da tarefa " + ctx.tarefa), R::Text,
                 FIELD(v_DescricaoTarefa)),
        row<Rec>("Quorvanel", "QualConfigQuorvanel", "0", R::Integer, FIELD(v_QualConfigQuorvanel)),
        row<Rec>("Quorvanel", "ContextoLogon", "QUORVANEL", R::Text,
                 FIELD(v_ContextoQuorvanelLogon)),
        row<Rec>("Quorvanel", "UsuarioLogon", "TRATADOR", R::Text, FIELD(v_UsuarioQuorvanelLogon)),
        row<Rec>("Quorvanel", "SenhaLogon", DEFAULT(f_CodificaSenha(ctx.padroes.senha_logon)),
                 R::Password, FIELD(v_SenhaQuorvanelLogon)),
        row<Rec>("Quorvanel", "ArqConfig", "", R::Text, FIELD(v_NomeCfgQuorvanel)),
        row<Rec>("Quorvanel", "VisualizarStatus", "", R::WrittenOnly, FIELD(v_VisualizarStatus)),
        row<Rec>("Quorvanel", "VisualizarProgresso", "", R::WrittenOnly,
                 FIELD(v_VisualizarProgresso)),
        row<Rec>(kU, "EnvioProtoc", "0", R::Integer, ENUM(v_EnvioProtoc, t_EnvioProtoc, 3)),
        row<Rec>(kU, "CodProtocoloEspecifico", "0", R::Integer, FIELD(v_CodProtocoloEspecifico)),
        row<Rec>(kU, "Descricao", DEFAULT("Envio de arquivos da tarefa " + ctx.tarefa), R::Text,
                 FIELD(v_DescricaoParaUpload)),
        row<Rec>(kU, "Destino", "?", R::Text, FIELD(v_DestinoParaUpload)),
        row<Rec>(kU, "TratParciais", "NAO", R::EqualsSim, FIELD(v_TratParciais)),
        row<Rec>(kU, "RefParciais", "", R::Text, FIELD(v_RefParciais)),
        row<Rec>(kU, "UsarSubpastaTarefaUp", "0", R::Integer,
                 ENUM(v_UsarSubpastaTarefaUp, t_UsarSubPastaTarefa, 3)),
        row<Rec>("Downloads", "UsarSubpastaTarefaDn", "0", R::Integer,
                 ENUM(v_UsarSubpastaTarefaDn, t_UsarSubPastaTarefa, 3)),
    };
    return table;
}

// A table of its own because the load and the save run it between the after-operation records and
// the additional programs.
const KeyTable<t_CfgTarefaEspecifica>& task_commands_keys() {
    using Rec = t_CfgTarefaEspecifica;
    static const KeyTable<Rec> table = {
        row<Rec>("Comandos", "RefComandos", "", R::Text, FIELD(v_RefComandos)),
    };
    return table;
}

// Three defaults read fields filled by rows higher up, so those rows have to stay above them:
// "ModeloJCL" needs v_ExecUploadFtp, "DirOrigemFtpNaoVinc" needs v_DiretorioDecifrados and
// "DirDestinoFtpNaoVinc" needs v_DiretorioUploads. Without a "ModeloJCL" key the model is
// "ModeloJCL.JCL" when the FTP upload switch is on and empty when it is off.
const KeyTable<t_CfgTarefaEspecifica>& task_filter_keys() {
    using Rec = t_CfgTarefaEspecifica;
    // ctx.data is joined to the folder names without a separator, so it has to end with one:
    // "C:\Dados\" gives "C:\Dados\Recebidos". Date defaults come from the clock of the load, so a
    // file without "DataRef" gets the current day. when_unreadable separates a missing key from a
    // bad value: "StatusDest" gives 2 when missing and 0 when it is not a number; "HoraExclusao"
    // gives the current time when missing and 00:00:00 when it is not a time.
    static const KeyTable<Rec> table = {
        row<Rec>(kU, "NaoEnviarSe", "Não", R::EqualsSim, FIELD(v_NaoEnviarSe)),
        row<Rec>(kU, "Ext1NaoEnvSe", "ZZ", R::Text, FIELD(v_Ext1NaoEnvSe)),
        row<Rec>(kU, "Ext2NaoEnvSe", "ZIP", R::Text, FIELD(v_Ext2NaoEnvSe)),
        row<Rec>(kU, "EnviarSe", "Não", R::EqualsSim, FIELD(v_EnviarSe)),
        row<Rec>(kU, "Ext1EnvSe", "ZIP", R::Text, FIELD(v_Ext1EnvSe)),
        row<Rec>(kU, "Ext2EnvSe", "ZZ", R::Text, FIELD(v_Ext2EnvSe)),
        row<Rec>(kU, "NaoReceberSe", "Não", R::EqualsSim, FIELD(v_NaoReceberSe)),
        row<Rec>(kU, "Ext1NaoRecSe", "ZZ", R::Text, FIELD(v_Ext1NaoRecSe)),
        row<Rec>(kU, "Ext2NaoRecSe", "ZIP", R::Text, FIELD(v_Ext2NaoRecSe)),
        row<Rec>(kU, "ReceberSe", "Não", R::EqualsSim, FIELD(v_ReceberSe)),
        row<Rec>(kU, "Ext1RecSe", "ZIP", R::Text, FIELD(v_Ext1RecSe)),
        row<Rec>(kU, "Ext2RecSe", "ZZ", R::Text, FIELD(v_Ext2RecSe)),
        row<Rec>(kTQ, "TipoBloqueio", "2", R::Integer, FIELD(v_TipoBloqueio)),
        row<Rec>(kPM, "LimiteTamanho", "0", R::Integer64, FIELD(v_LimiteTamanho)),
        row<Rec>(kPM, "LimiteQuantidade", "0", R::Integer, FIELD(v_LimiteQuantidade)),
        upper_bool(row<Rec>(kTQ, "NaoMarcaComoRx", "NAO", R::EqualsSim, FIELD(v_NaoMarcaComoRx))),
        row<Rec>(kTQ, "ChecarArquivoAposReceber", "SIM", R::EqualsSim,
                 FIELD(v_ChecarArquivoAposReceber)),
        row<Rec>(kTQ, "AcaoSobreListaArqDisp", "0", R::Integer,
                 ENUM(v_AcaoSobreListaArqDisp, t_AcaoSobreListaArqDisp, 2)),
        row<Rec>(kTQ, "IgnoraErroArqRxExistente", "SIM", R::EqualsSim,
                 FIELD(v_IgnoraErroArqRxJaExistente)),
        row<Rec>(kTQ, "ExecutaRx", "Sim", R::EqualsSim, FIELD(v_ExecutarRxQuorvanel)),
        row<Rec>(kTQ, "ExecutaTx", "Sim", R::EqualsSim, FIELD(v_ExecutarTxQuorvanel)),
        row<Rec>(kTQ, "ExecutaComandos", "NÃO", R::EqualsSim, FIELD(v_ExecutarArqComandos)),
        row<Rec>("Diretorios", "DiretorioDecifrados", DEFAULT(ctx.data + "Recebidos"), R::Text,
                 FIELD(v_DiretorioDecifrados)),
        row<Rec>("Diretorios", "DiretorioUploads", DEFAULT(ctx.data + "Transmitir"), R::Text,
                 FIELD(v_DiretorioUploads)),
        row<Rec>(kTQ, "RefArqTx", "*.*", R::Text, FIELD(v_RefArq)),
        // The FTP upload switch is stored under the task key itself.
        upper_bool(row<Rec>(kPM, "", "NÃO", R::EqualsSim, FIELD(v_ExecUploadFtp))),
        upper_bool(row<Rec>("DadosParaJCL", "GerarJcl", "SIM", R::EqualsSim, FIELD(v_GerarJcl))),
        row<Rec>("DadosParaJCL", "ModeloJCL",
                 DEFAULT(std::string(r.v_ExecUploadFtp ? "ModeloJCL.JCL" : "")), R::Text,
                 FIELD(v_ModeloJcl)),
        row<Rec>("OperacoesFtp", "VincTxQuorvanel", "SIM", R::EqualsSim, FIELD(v_VincTxQuorvanel)),
        row<Rec>("OperacoesFtp", "DirOrigemFtpNaoVinc", DEFAULT(r.v_DiretorioDecifrados), R::Text,
                 FIELD(v_DirOrigemFtpNaoVinc)),
        row<Rec>("OperacoesFtp", "VincRxQuorvanel", "SIM", R::EqualsSim, FIELD(v_VincRxQuorvanel)),
        row<Rec>("OperacoesFtp", "DirDestinoFtpNaoVinc", DEFAULT(r.v_DiretorioUploads), R::Text,
                 FIELD(v_DirDestinoFtpNaoVinc)),
        row<Rec>(kPM, "ControleUpload", "", R::Text, FIELD(v_NomeControleLock)),
        row<Rec>(kF, "Isn", "0", R::Integer, FIELD(v_FiltroIsn)),
        row<Rec>(kF, "NumControle", "0", R::Integer, FIELD(v_FiltroNumControle)),
        row<Rec>(kF, "RefArq", "*.*", R::Text, FIELD(v_FiltroRefArq)),
        row<Rec>(kF, "TipoArqCons", "0", R::Integer, FIELD(v_FiltroTipoArqCons)),
        row<Rec>(kF, "StatusLogon", "2", R::Integer, FIELD(v_FiltroStatusLogon)),
        when_unreadable(row<Rec>(kF, "StatusDest", "2", R::Integer, FIELD(v_FiltroStatusDest)),
                        DefaultText<Rec>{"0", nullptr}),
        row<Rec>(kF, "Origem", "", R::Text, FIELD(v_FiltroOrigem)),
        row<Rec>(kF, "Destino", DEFAULT(ctx.tarefa), R::Text, FIELD(v_FiltroDestino)),
        row<Rec>(kF, "FlagData", "6", R::Integer, FIELD(v_FiltroFlagData)),
        row<Rec>(kF, "DataRef", DEFAULT(format_date_text(today(ctx))), R::Text,
                 FIELD(v_filtroDataRef)),
        upper_bool(row<Rec>(kF, "DataHoje", "NÃO", R::EqualsSim, FIELD(v_FiltroDataHoje))),
        row<Rec>(kF, "DiasDifData", "0", R::Integer, FIELD(v_FiltroDiasDifData)),
        row<Rec>(kF, "HorarioEntrada", "00:00:00", R::TimeText, FIELD(v_FiltroHorarioEntrada)),
        upper_bool(row<Rec>(kF, "HabHorarioEntrada", "NÃO", R::EqualsSim,
                            FIELD(v_FiltroHabHorarioEntrada))),
        // The end of an "Int" search: without these the interval the filter dialog offers would
        // end at the moment of each listing once the task is saved.
        row<Rec>(kF, "DataRefFinal", "", R::Text, FIELD(v_FiltroDataRefFinal)),
        row<Rec>(kF, "HorarioEntradaFinal", "00:00:00", R::TimeText,
                 FIELD(v_FiltroHorarioEntradaFinal)),
        row<Rec>(kF, "FiltroOrdenar", "0", R::Integer, FIELD(v_FiltroOrdenar)),
        row<Rec>(kF, "FlagDataExclusao", "6", R::Integer, FIELD(v_FiltroFlagDataExclusao)),
        row<Rec>(kF, "DataRefExclusao", DEFAULT(format_date_text(today(ctx))), R::DateText,
                 FIELD(v_FiltroDataExclusao)),
        row<Rec>(kF, "TipoExclusao", "0", R::Integer, FIELD(v_FiltroTipoExclusao)),
        row<Rec>(kF, "OrigemExclusao", "", R::Text, FIELD(v_FiltroOrigemExclusao)),
        upper_bool(
            row<Rec>(kF, "PesquisaExpurgo", "NÃO", R::EqualsSim, FIELD(v_FiltroPesquisaExpurgo))),
        when_unreadable(row<Rec>(kF, "HoraExclusao", DEFAULT(format_time_text(time_now(ctx))),
                                 R::TimeText, FIELD(v_FiltroHoraExclusao)),
                        DefaultText<Rec>{"00:00:00", nullptr}),
        upper_bool(row<Rec>(kF, "HabConsHoraExclusao", "NÃO", R::EqualsSim,
                            FIELD(v_FiltroHabConsHorExclusao))),
    };
    return table;
}

// Has to run before the FTP connection is loaded, since v_QualConfigFtp decides where that comes
// from; a missing key gives 0, the general connection. The section "FTPMainframe" also holds the
// connection's own keys, so a new key here must not reuse one of their names.
const KeyTable<t_CfgTarefaEspecifica>& task_tail_keys() {
    using Rec = t_CfgTarefaEspecifica;
    static const KeyTable<Rec> table = {
        row<Rec>("Comandos", "TiposDeComandos", "0", R::Integer, FIELD(v_TiposDeComandos)),
        row<Rec>("Comandos", "LinhasDeComandos", "", R::Escaped, FIELD(v_LinhasDeComandos)),
        row<Rec>(kFM, "QualConfigFtp", "0", R::Integer, FIELD(v_QualConfigFtp)),
        row<Rec>(kFM, "ExecDownloadFtp", "NÃO", R::EqualsSim, FIELD(v_ExecDownloadFtp)),
    };
    return table;
}

// ftp_summary_keys picks "Servidor" and "Usuario" from this table by section and key, so both have
// to remain here under these names.
const KeyTable<T_CfgFtp>& ftp_head_keys() {
    using Rec = T_CfgFtp;
    // Without a "FtpPort" key the port is 21, the standard FTP control port. The password default
    // is encoded like the logon one.
    static const KeyTable<Rec> table = {
        row<Rec>(kFM, "Servidor", "127.0.0.1", R::Text, FIELD(v_ServidorFTP)),
        row<Rec>(kFM, "FtpPort", "21", R::Integer, FIELD(v_FtpPort)),
        row<Rec>(kFM, "ServerTypeFtp", "0", R::Integer, FIELD(v_ServerTypeFtp)),
        row<Rec>(kFM, "Usuario", "tratador", R::Text, FIELD(v_UserNameFtp)),
        row<Rec>(kFM, "Senha", DEFAULT(f_CodificaSenha(ctx.padroes.senha_ftp)), R::Password,
                 FIELD(v_PasswordFtp)),
        row<Rec>(kFM, "DiretorioInicialUpload", "", R::Text, FIELD(v_DiretorioInicialUploadFtp)),
        row<Rec>(kFM, "RefArqUpFtp", "*.*", R::Text, FIELD(v_RefArqUpFtp)),
        row<Rec>(kFM, "DiretorioInicialDownload", "", R::Text,
                 FIELD(v_DiretorioInicialDownloadFtp)),
        row<Rec>(kFM, "RefConsultaFtp", "", R::Text, FIELD(v_RefConsultaFtp)),
        row<Rec>(kFM, "TrataArqRxExistenteFtp", "0", R::Integer, FIELD(v_TrataArqRxExistenteFtp)),
        row<Rec>(kFM, "CmdSiteInicial", "", R::Text, FIELD(v_CmdSiteInicial)),
        row<Rec>(kFM, "TransferAscii", "NÃO", R::Truthy, FIELD(v_TransferAscii)),
        row<Rec>(kFM, "ModoPasv", "SIM", R::EqualsSim, FIELD(v_ModoPasv)),
        row<Rec>(kFM, "PrefixoArquivos", "", R::Text, FIELD(v_PrefixoArquivos)),
        row<Rec>(kFM, "DelimLocal", "0", R::Integer, FIELD(v_DelimLocal)),
        row<Rec>(kFM, "DelimRemoto", "0", R::Integer, FIELD(v_DelimRemoto)),
        row<Rec>("Logs", "GeraLogFtp", "SIM", R::EqualsSim, FIELD(v_GeraLogFtp)),
        row<Rec>(kFM, "ActiveMonitorFreeze", "NÃO", R::EqualsSim, FIELD(v_ActiveMonitorFreeze)),
        row<Rec>("Logs", "ArqLogFtp", DEFAULT(ctx.data + "TraceFtp.log"), R::Text,
                 FIELD(v_ArqLogFtp)),
    };
    return table;
}

const KeyTable<T_CfgFtp>& ftp_tail_keys() {
    using Rec = T_CfgFtp;
    static const KeyTable<Rec> table = {
        row<Rec>(kFM, "Protocolo", "0", R::Integer, ENUM(v_Protocolo, T_ProtFtp, 3)),
        row<Rec>(kFM, "Account", "", R::Text, FIELD(v_Account)),
        row<Rec>(kFM, "UseMLIS", "SIM", R::EqualsSim, FIELD(v_UseMLIS)),
        row<Rec>(kFM, "ReadTimeOut", "60000", R::Integer, FIELD(v_LimiteTempoLeitura)),
        row<Rec>(kFM, "TransferTimeOut", "60000", R::Integer, FIELD(v_LimiteTempoTransf)),
        row<Rec>(kFM, "ConnectTimeOut", "10000", R::Integer, FIELD(v_ConnectTimeout)),
        row<Rec>(kFM, "EnviaNomeTemporario", "SIM", R::EqualsSim, FIELD(v_EnviaNomeTemporario)),
        row<Rec>("FtpSSL", "EncriptSSL", "2", R::Integer, ENUM(v_EncriptSSL, T_EncriptSSL, 3)),
        row<Rec>("FtpSSL", "DataPortProtection", "1", R::Integer,
                 ENUM(v_DataPortProtection, T_DataPortProt, 2)),
        row<Rec>("FtpSSL", "UseCCC", "SIM", R::EqualsSim, FIELD(v_UseCCC)),
        row<Rec>("FtpSSL", "AuthCmd", "0", R::Integer, ENUM(v_AuthCmd, T_AuthCmd, 5)),
        row<Rec>("FtpSSL", "SSLVersions", "sslvSSLv23", R::SslVersions, FIELD(v_SSLVersions)),
        row<Rec>("FtpSSH", "PrivateKeyPath", "", R::Text, FIELD(v_PrivateKeyPath)),
        // The key's pass phrase is a secret like the passwords: stored coded, plain accepted.
        row<Rec>("FtpSSH", "PassPhrase", "", R::Password, FIELD(v_PassPhrase)),
        row<Rec>("FtpSSH", "PublicKeyPath", "", R::Text, FIELD(v_PublicKeyPath)),
        row<Rec>("FtpSSH", "AuthModes", "1", R::Byte, FIELD(v_AuthModes)),
        row<Rec>("FtpSSH", "ReadBufferLen", "8192", R::Integer, FIELD(v_TamBuffLeit)),
        row<Rec>("FtpSSH", "WriteBufferLen", "8192", R::Integer, FIELD(v_TamBuffGrav)),
        row<Rec>("FtpSSL", "CaArquivo", "", R::Text, FIELD(tls_ca_file)),
        row<Rec>("FtpSSL", "PinChavePublica", "", R::Text, FIELD(tls_pinned_key)),
        row<Rec>("FtpSSL", "AceitarQualquerCertificado", "NÃO", R::EqualsSim,
                 FIELD(tls_accept_any)),
        row<Rec>("FtpSSL", "PermitirSemTLS", "NÃO", R::EqualsSim, FIELD(ftps_allow_clear)),
        row<Rec>("FtpSSH", "ArquivoKnownHosts", "", R::Text, FIELD(ssh_known_hosts)),
    };
    return table;
}

// One table for both layouts. The rows name the new section, and p_CarregaCfgMovAposOpOld passes
// "Uploads" or "Comandos" to read the old places. The suffix takes the position of @, so the old
// validation-error record is read from "AcaoAposErroValidacao" and the upload record from
// "AcaoApos".
const KeyTable<t_CfgMovAposOp>& after_op_keys() {
    using Rec = t_CfgMovAposOp;
    // The default of 999 days equals the value that the old-layout load forces on the
    // validation-error record, so a migrated file without the key gives that record the same
    // result.
    static const KeyTable<Rec> table = {
        without_history(
            row<Rec>(kSecaoProcAdic, "AcaoApos@", "0", R::Integer, ENUM(v_Acao, t_AcaoApos, 8))),
        without_history(row<Rec>(kSecaoProcAdic, "CaminhoApos@", "", R::Text, FIELD(v_Caminho))),
        without_history(row<Rec>(kSecaoProcAdic, "DiasManterApos@", "999", R::Integer,
                                 FIELD(v_DiasManterArquivos))),
        without_history(row<Rec>(kSecaoProcAdic, "StrAltApos@", "_", R::Text, FIELD(v_StrAlt))),
    };
    return table;
}

// Adds the dot between record name and key, because the keys of after_op_keys start without one:
// "Comando" leads to "Comando.AcaoApos". The suffix stays empty, since the prefix alone tells the
// records apart.
KeyNaming after_op_new(const std::string& prefix) {
    return {prefix + ".", "", kSecaoProcAdic};
}

// These keys start with the dot themselves, so the prefix must end without one:
// "Quorvanel.Tx.Antes.PorArquivo" and ".Executar" make "Quorvanel.Tx.Antes.PorArquivo.Executar".
const KeyTable<t_CfgProcAdic>& proc_adic_new_keys() {
    using Rec = t_CfgProcAdic;
    static const KeyTable<Rec> table = {
        without_history(row<Rec>(kSecaoProcAdic, ".Executar", "Não", R::Truthy, FIELD(v_Executar))),
        without_history(row<Rec>(kSecaoProcAdic, ".Nome", "", R::Text, FIELD(v_Nome))),
        without_history(row<Rec>(kSecaoProcAdic, ".TipoExec", "0", R::Byte, FIELD(v_TipoExec))),
    };
    return table;
}

// Serves loading only; save_proc_adic writes through proc_adic_new_keys. The section in the rows
// gives way to the one for_each_proc_adic passes, so the receiving programs are read from
// "Downloads". With the suffix "AntesTodosTx" the first row reads "ExecAntesTodosTx".
const KeyTable<t_CfgProcAdic>& proc_adic_old_keys() {
    using Rec = t_CfgProcAdic;
    static const KeyTable<Rec> table = {
        row<Rec>(kU, "Exec@", "Não", R::EqualsSim, FIELD(v_Executar)),
        row<Rec>(kU, "NomeExec@", "", R::Text, FIELD(v_Nome)),
        row<Rec>(kU, "TipoExec@", "0", R::Byte, FIELD(v_TipoExec)),
    };
    return table;
}

// The same rows serve the five schedules of a task. Section, prefix and suffix come from a
// ScheduleSlot, which is why the sections are empty and the first key is only @: with "PerEnv" and
// "Qrv" it becomes "PerEnvQrv".
const KeyTable<t_Periodicidade>& schedule_keys() {
    using Rec = t_Periodicidade;
    // Times are fractions of a day. A missing "HoraAgendaFim" gives 1439/1440, about 0.9993, which
    // is 23:59; a missing "HoraAgenda" gives 0, midnight. If either holds text that cannot be
    // read, the current time is used instead. The interval is 1 both when missing and when
    // unreadable.
    static const KeyTable<Rec> table = {
        row<Rec>("", "@", "0", R::Integer, FIELD(v_TipoPer)),
        when_unreadable(row<Rec>("", "@Intervalo", "1", R::DayNumber, FIELD(v_Intervalo)),
                        DefaultText<Rec>{"1", nullptr}),
        row<Rec>("", "TipoAgenda", "1", R::Integer, FIELD(v_TipoAgenda)),
        row<Rec>("", "DataAgenda", DEFAULT(format_real(today(ctx))), R::DayNumber,
                 FIELD(v_DataAgenda)),
        when_unreadable(row<Rec>("", "HoraAgenda", "0", R::DayNumber, FIELD(v_HoraAgenda)),
                        DEFAULT(format_real(time_now(ctx)))),
        row<Rec>("", "HoraChecked", "Sim", R::EqualsSim, FIELD(v_HoraChecked)),
        when_unreadable(row<Rec>("", "HoraAgendaFim", DEFAULT(format_real(1439.0 / 1440.0)),
                                 R::DayNumber, FIELD(v_HoraAgendaFim)),
                        DEFAULT(format_real(time_now(ctx)))),
        row<Rec>("", "HoraFimChecked", "Sim", R::EqualsSim, FIELD(v_HoraFimChecked)),
    };
    return table;
}

// Each slot pairs the names of one schedule with a pointer to its member, so the load and the save
// reach all five through rec.*slot.field in one loop. The two FTP schedules share a section, and
// their prefixes "PerUpFtp" and "PerDnFtp" keep the keys apart.
const std::array<ScheduleSlot, 5>& task_schedules() {
    // The size is part of the return type, so another schedule needs the count changed here and in
    // the declaration.
    static const std::array<ScheduleSlot, 5> slots = {{
        {"Uploads", "PerEnv", "Qrv", &t_CfgTarefaEspecifica::v_PerEnvQrv},
        {"Downloads", "PerRec", "Qrv", &t_CfgTarefaEspecifica::v_PerRecQrv},
        {"Comandos", "PerCmd", "", &t_CfgTarefaEspecifica::v_PerCmd},
        {"OperacoesFtp", "PerUpFtp", "", &t_CfgTarefaEspecifica::v_PerUpFtp},
        {"OperacoesFtp", "PerDnFtp", "", &t_CfgTarefaEspecifica::v_PerDnFtp},
    }};
    return slots;
}

} // namespace qorvex::agent
