/*
 * Supplies the English text that says what a configuration key is for, from a table built into the
 * program. key_description folds the section and key it is given to upper case, walks the table
 * from the top and hands back the text of the first entry equal in both, or an empty string.
 * Nothing is stored between calls and the table is constant, so there is no set-up and no order of
 * calls to keep. The catalog asks once for each row it builds, with the spelling of the key table
 * and before any name is filled in, and the entries have to follow that spelling.
 */
#include "agent/core/config/key_descriptions.h"

#include "shared/text_case.h"

namespace qorvex::agent {

namespace {

// One entry of the table. The members are filled by position and all have the same type, so two
// strings in the wrong order still compile; the entry is then never found under its real name, and
// the only sign is an empty description. Leaving out the last string also compiles and makes text
// null, which key_description would return and the catalog would assign to a std::string, and that
// is undefined. Plain pointers to literals let the whole table be a compile-time constant, ready
// before any code runs.
struct Description {
    // Needed beside the key because the same key name occurs in several sections with different
    // meanings: "Usuario" is a database user in "BDUploads" and the server's user in
    // "FTPMainframe", and "Servidor" is one host in "FTPMainframe" and another in "Conexao". An
    // empty section is a value like any other and not a wildcard: "TipoAgenda" is found with an
    // empty section and with no other. Rows that the catalog places in more than one section need
    // a single entry, under the section their key table gives them.
    const char* section;
    // "@" is compared as an ordinary character and is not expanded here. "AcaoApos@" is found as
    // written, while a finished name with the record's name in place of the "@" is not. A leading
    // dot, as in ".Executar", belongs to the key in the same way, since the prefix is added later
    // by the naming. An empty key is also valid: the one in "ProcessarNoMainframe" stands for a
    // key named after the task. When a key is renamed in its table, the entry here has to be
    // renamed with it, or the description silently disappears from the catalog.
    const char* key;
    const char* text;
};

// Keyed as the key tables spell a row: a sub-record's rows by their own section and key ("@"
// where the name of the record goes), the schedules' rows with an empty section.
constexpr Description kDescriptions[] = {
    {"ProcessarNoMainframe", "", "FTP upload of this task enabled; the key is the task key itself"},
    {"Quorvanel", "VisualizarStatus",
     "whether the status window was shown; written by the configuration program, not read"},
    {"Quorvanel", "VisualizarProgresso",
     "whether the progress window was shown; written by the configuration program, not read"},
    {"Quorvanel", "HabilitaVisualizar",
     "whether the windows may be shown; written by the configuration program, not read"},
    {"FiltrosConsulta", "DataRefFinal",
     "last day of an interval search (\"Int\"), dd/mm/yyyy; empty: up to the moment of each "
     "listing"},
    {"FiltrosConsulta", "HorarioEntradaFinal", "time of day on the last day of an interval search"},
    {"Migrado", "CfgProcAdic12.2",
     "migration mark of the additional-processing settings (written once)"},
    {"Quorvanel", "ReinstanciaOcx",
     "loaded and saved with the file; no operation of the agent reads it"},
    {"Quorvanel", "ContextoLogon", "logon context on the network service"},
    {"Quorvanel", "UsuarioLogon", "logon user"},
    {"Quorvanel", "SenhaLogon", "logon password, plain in memory"},
    {"Quorvanel", "ArqConfig",
     "configuration file handed to the Quorvanel API control (ArqConfigPadrao)"},
    {"Quorvanel", "QtdMaxAcoesParalelas", "none"},
    {"Quorvanel", "QtdMaxSimultTx",
     "maximum simultaneous file transfers per kind (network uploads, loose uploads)"},
    {"Quorvanel", "QtdMaxSimultRx",
     "maximum simultaneous file transfers per kind (network downloads, generic uploads, loose "
     "downloads)"},
    {"Quorvanel", "QtdMaxErrosExcecao",
     "consecutive failures tolerated while creating or freeing the API control; one more ends the "
     "process"},
    {"Quorvanel", "TarefasParaleloTx", "parallel tasks per kind (network uploads)"},
    {"Quorvanel", "TarefasParaleloRx", "parallel tasks per kind (network downloads)"},
    {"Quorvanel", "TarefasParaleloDnFtp",
     "FTP downloads: servers whose tasks run at once (each server's tasks in list order)"},
    {"Quorvanel", "TarefasParaleloUpFtp",
     "FTP uploads: servers whose tasks run at once (each server's tasks in list order)"},
    {"Quorvanel", "TarefasParaleloEmail",
     "send the error mail from a thread of its own instead of the calling thread"},
    {"Quorvanel", "ContinuaCiclosAposErroComm",
     "keep processing further tasks after a communication error"},
    {"Quorvanel", "SincronizarThreads", "run session work synchronised with the main thread"},
    {"Quorvanel", "UsarSubPastasTarefas", "default for using a sub-folder named after the task"},
    {"Quorvanel", "VisualizarStatus\", \"VisualizarProgresso\", \"HabilitaVisualizar",
     "the three visual flags"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaQuorvanel",
     "default interval between activations per kind, milliseconds (network downloads)"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaRecibos",
     "default interval between activations per kind, milliseconds (network uploads)"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaUploadGen",
     "default interval between activations per kind, milliseconds (generic uploads)"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaComandos",
     "default interval between activations per kind, milliseconds (command files)"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaDownloadsAvulsos",
     "default interval between activations per kind, milliseconds (loose downloads)"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaUploadsAvulsos",
     "default interval between activations per kind, milliseconds (loose uploads)"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaDownloadsFtp",
     "default interval between activations per kind, milliseconds (FTP downloads)"},
    {"TrataArquivosQuorvanel", "TempoDormeConsultaUploadsFtp",
     "default interval between activations per kind, milliseconds (FTP uploads)"},
    {"TrataArquivosQuorvanel", "AtivarEntradas", "kind enabled (network downloads)"},
    {"TrataArquivosQuorvanel", "AtivarRecibos", "kind enabled (network uploads)"},
    {"TrataArquivosQuorvanel", "AtivarGenericos", "kind enabled (generic uploads)"},
    {"TrataArquivosQuorvanel", "AtivarComandos", "kind enabled (command files)"},
    {"TrataArquivosQuorvanel", "AtivarDownloadsAvulsos", "kind enabled (loose downloads)"},
    {"TrataArquivosQuorvanel", "AtivarUploadsAvulsos", "kind enabled (loose uploads)"},
    {"TrataArquivosQuorvanel", "AtivarDownloadsFtp", "kind enabled (FTP downloads)"},
    {"TrataArquivosQuorvanel", "AtivarUploadsFtp", "kind enabled (FTP uploads)"},
    {"Logs", "ArqLogErros", "error log file"},
    {"Logs", "ArqRelatorio", "event log file per kind (network downloads)"},
    {"Logs", "ArqRelatorioUploadsEspecificos", "event log file per kind (network uploads)"},
    {"Logs", "ArqRelatorioUploadGenericos", "event log file per kind (generic uploads)"},
    {"Logs", "ArqRelatorioComandos", "event log file per kind (command files)"},
    {"Logs", "ArqRelatorioDownloadsAvulsos", "event log file per kind (loose downloads)"},
    {"Logs", "ArqRelatorioUploadsAvulsos", "event log file per kind (loose uploads)"},
    {"Logs", "ArqRelatorioDownloadsFtp", "event log file per kind (FTP downloads)"},
    {"Logs", "ArqRelatorioUploadsFtp", "event log file per kind (FTP uploads)"},
    {"Logs", "GeraLogErros", "write the error log"},
    {"Logs", "GeraLogErrosParcial", "also write partial error logs"},
    {"Logs", "GeraLogEventos", "write the event logs"},
    {"Logs", "SuprimeMensagensPrevias",
     "suppress the sessions' preliminary transaction messages and the detailed FTP connection "
     "messages (the configuration shows the inverse, \"Mostrar  mensagens prévias de transações e "
     "mensagens detalhadas em conexões FTP\")"},
    {"Logs", "FormaGeracaoLog", "log-writing mode"},
    {"Logs", "HistoricoDiasMaximo",
     "days the transfer history (Historico.db) keeps a row; 0: no limit of age"},
    {"Logs", "HistoricoTamanhoMaximoMB",
     "megabytes the transfer history may take before its oldest rows go; 0: no limit of size"},
    {"Logs", "LogsAfastadosDiasMaximo",
     "days a log set aside (a daily copy of an earlier day, a file set aside at 1 GiB) is kept; "
     "0: no limit of age"},
    {"Logs", "LogsAfastadosTamanhoMaximoMB",
     "megabytes the logs set aside may take together before the oldest go; 0: no limit of size"},
    {"FTPMainframe", "DescartaDnFtpZero", "discard zero-byte FTP downloads"},
    {"BDUploads", "AliasBD", "none"},
    {"BDUploads", "DataBaseName", "database connection for generic uploads"},
    {"BDUploads", "Usuario", "database user and password (plain in memory)"},
    {"BDUploads", "Senha", "database user and password (plain in memory)"},
    {"BDUploads", "TabUploads", "table of generic uploads"},
    {"ConexaoBD", "Manter", "keep the database connection open between activations"},
    {"NotificacoesMail", "EnvMailErros", "send error mail"},
    {"NotificacoesMail", "SGeralMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SUpQuorvanelMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SDnQuorvanelMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SUpAvulsosQuorvanelMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SDnAvulsosQuorvanelMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SUpGenErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SComandosMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SUpFtpMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SDnFtpMailErros",
     "which logs the error mail includes: general, generic uploads, network uploads, network "
     "downloads, loose uploads, loose downloads, commands, FTP uploads, FTP downloads"},
    {"NotificacoesMail", "SMailOrigemErros", "sender and recipient of error mail"},
    {"NotificacoesMail", "SMailDestErros", "sender and recipient of error mail"},
    {"NotificacoesMail", "ServSmtp", "SMTP server"},
    {"NotificacoesMail", "PeriodMailErros",
     "when error mail is sent: 0 at once, 1 after each session activation, 2 daily"},
    {"NotificacoesMail", "CorpoMailErros", "mail body and subject templates"},
    {"NotificacoesMail", "AssuntoMailErros", "mail body and subject templates"},
    {"Tarefas", "ModoExibicao", "list display mode of the task list in the configuration program"},
    {"Tarefa", "Descricao", "description"},
    {"Tarefa", "DataCriacao",
     "when the task was created (DataCriacao) and last saved (DataAlteracao), as day numbers"},
    {"Tarefa", "DataAlteracao",
     "when the task was created (DataCriacao) and last saved (DataAlteracao), as day numbers"},
    {"Quorvanel", "QualConfigQuorvanel",
     "0 = use the general logon data, otherwise the task's own"},
    {"Quorvanel", "VisualizarStatus\", \"VisualizarProgresso",
     "visual flags of the control; always off when loaded"},
    {"Uploads", "EnvioProtoc", "protocol (receipt) mode of uploads"},
    {"Uploads", "CodProtocoloEspecifico", "specific protocol code"},
    {"Uploads", "Descricao", "description and destination user of uploads"},
    {"Uploads", "Destino", "description and destination user of uploads"},
    {"Uploads", "TratParciais", "handle partial files"},
    {"Uploads", "RefParciais", "mask of partial files"},
    {"Uploads", "UsarSubpastaTarefaUp", "task sub-folder for uploads and downloads"},
    {"Downloads", "UsarSubpastaTarefaDn", "task sub-folder for uploads and downloads"},
    {"Comandos", "RefComandos", "mask of command files"},
    {"Uploads", "NaoEnviarSe", "exclusion and inclusion filter by extension for sending"},
    {"Uploads", "Ext1NaoEnvSe", "extensions of those filters"},
    {"Uploads", "Ext2NaoEnvSe", "extensions of those filters"},
    {"Uploads", "EnviarSe", "exclusion and inclusion filter by extension for sending"},
    {"Uploads", "Ext1EnvSe", "extensions of those filters"},
    {"Uploads", "Ext2EnvSe", "extensions of those filters"},
    {"Uploads", "NaoReceberSe", "the same for receiving"},
    {"Uploads", "Ext1NaoRecSe", "extensions"},
    {"Uploads", "Ext2NaoRecSe", "extensions"},
    {"Uploads", "ReceberSe", "the same for receiving"},
    {"Uploads", "Ext1RecSe", "extensions"},
    {"Uploads", "Ext2RecSe", "extensions"},
    {"TrataArquivosQuorvanel", "TipoBloqueio",
     "blocking mode of FTP uploads: 0 \"Automático\", 1 \"Sempre Bloqueado\", 2 \"Sempre "
     "Liberado\", 3 \"Presença arquivo\", 4 \"Ausência arquivo\""},
    {"ProcessarNoMainframe", "LimiteTamanho",
     "byte total after which a network download cycle stops; 0 = no limit"},
    {"ProcessarNoMainframe", "LimiteQuantidade",
     "file count after which a network download cycle stops; 0 = no limit"},
    {"TrataArquivosQuorvanel", "NaoMarcaComoRx", "do not mark downloaded files as received"},
    {"TrataArquivosQuorvanel", "ChecarArquivoAposReceber", "check the file after receiving"},
    {"TrataArquivosQuorvanel", "AcaoSobreListaArqDisp",
     "receive or delete the listed available files"},
    {"TrataArquivosQuorvanel", "IgnoraErroArqRxExistente",
     "ignore the error that a file was already received"},
    {"TrataArquivosQuorvanel", "ExecutaRx", "network upload and download of this task enabled"},
    {"TrataArquivosQuorvanel", "ExecutaTx", "network upload and download of this task enabled"},
    {"TrataArquivosQuorvanel", "ExecutaComandos", "command files of this task enabled"},
    {"Diretorios", "DiretorioDecifrados", "folder receiving downloaded files"},
    {"Diretorios", "DiretorioUploads", "folder of files to send"},
    {"TrataArquivosQuorvanel", "RefArqTx", "mask of files to send"},
    {"DadosParaJCL", "GerarJcl", "generate a job file from a template before FTP upload"},
    {"DadosParaJCL", "ModeloJCL", "template file name"},
    {"OperacoesFtp", "VincTxQuorvanel",
     "FTP download runs before the task's network upload and delivers into the task's upload "
     "folder"},
    {"OperacoesFtp", "DirOrigemFtpNaoVinc",
     "FTP upload source folder when the FTP upload is not linked (v_VincRxQuorvanel false)"},
    {"OperacoesFtp", "VincRxQuorvanel",
     "FTP upload runs after the task's network download and sends the task's received files"},
    {"OperacoesFtp", "DirDestinoFtpNaoVinc",
     "FTP download destination folder when the FTP download is not linked (v_VincTxQuorvanel "
     "false)"},
    {"ProcessarNoMainframe", "ControleUpload",
     "name of the lock file that controls FTP uploads, key \"ControleUpload\""},
    {"FiltrosConsulta", "Isn", "query filter of available files"},
    {"FiltrosConsulta", "NumControle", "filter: control number of the waiting file"},
    {"FiltrosConsulta", "RefArq", "filter: file-name reference (mask)"},
    {"FiltrosConsulta", "TipoArqCons", "filter: kind of files listed"},
    {"FiltrosConsulta", "StatusLogon", "filter: state for the logged-on user"},
    {"FiltrosConsulta", "StatusDest", "filter: state at the recipient"},
    {"FiltrosConsulta", "Origem", "filter: sender"},
    {"FiltrosConsulta", "Destino", "filter: recipient"},
    {"FiltrosConsulta", "FlagData", "filter: how the date filter applies"},
    {"FiltrosConsulta", "DataRef", "filter: reference date"},
    {"FiltrosConsulta", "DataHoje", "filter: take today as the reference date"},
    {"FiltrosConsulta", "DiasDifData", "filter: days before the reference date"},
    {"FiltrosConsulta", "HorarioEntrada", "filter: arrival time"},
    {"FiltrosConsulta", "HabHorarioEntrada", "filter: arrival time on"},
    {"FiltrosConsulta", "FiltroOrdenar", "query filter of available files"},
    {"FiltrosConsulta", "FlagDataExclusao", "purge filter: how the date applies"},
    {"FiltrosConsulta", "DataRefExclusao", "purge filter: reference date"},
    {"FiltrosConsulta", "TipoExclusao", "purge filter: what is purged"},
    {"FiltrosConsulta", "OrigemExclusao", "purge filter: sender"},
    {"FiltrosConsulta", "PesquisaExpurgo", "purge filter: search text"},
    {"FiltrosConsulta", "HoraExclusao", "purge filter: time"},
    {"FiltrosConsulta", "HabConsHoraExclusao", "purge filter: time on"},
    {"Comandos", "TiposDeComandos", "command types allowed"},
    {"Comandos", "LinhasDeComandos", "fixed command lines"},
    {"FTPMainframe", "QualConfigFtp",
     "0 = use the general FTP connection, otherwise the task's own"},
    {"FTPMainframe", "ExecDownloadFtp", "FTP download and upload of this task enabled"},
    {"FTPMainframe", "Servidor", "FTP, FTPS or SFTP server host"},
    {"FTPMainframe", "FtpPort",
     "server port; a value outside 1 to 65535 is refused at connect with the error line "
     "\"SecureFtpOmbComp.Connect:Valor inválido em [FTPMainframe] FtpPort: \"<value>\" não é uma "
     "porta TCP (1 a 65535)\""},
    {"FTPMainframe", "ServerTypeFtp", "kind of server (listing dialect; mainframe)"},
    {"FTPMainframe", "Usuario", "user"},
    {"FTPMainframe", "Senha", "password (stored coded; a plain value is accepted)"},
    {"FTPMainframe", "DiretorioInicialUpload", "remote folder of uploads"},
    {"FTPMainframe", "RefArqUpFtp", "mask of local files to upload"},
    {"FTPMainframe", "DiretorioInicialDownload", "remote folder of downloads"},
    {"FTPMainframe", "RefConsultaFtp", "mask of remote files to download"},
    {"FTPMainframe", "TrataArqRxExistenteFtp",
     "what to do when a received file already exists locally"},
    {"FTPMainframe", "CmdSiteInicial", "SITE command sent after logon"},
    {"FTPMainframe", "TransferAscii", "ASCII transfers instead of binary"},
    {"FTPMainframe", "ModoPasv", "passive mode"},
    {"FTPMainframe", "PrefixoArquivos", "prefix of remote file names (mainframe data sets)"},
    {"FTPMainframe", "DelimLocal", "local folder delimiter"},
    {"FTPMainframe", "DelimRemoto", "remote folder delimiter"},
    {"Logs", "GeraLogFtp", "write the FTP trace log"},
    {"FTPMainframe", "ActiveMonitorFreeze",
     "end the process when a connect hangs beyond the freeze limit"},
    {"Logs", "ArqLogFtp", "FTP trace log file"},
    {"FTPMainframe", "Protocolo", "0 FTP, 1 FTPS, 2 SFTP"},
    {"FTPMainframe", "Account", "ACCT account"},
    {"FTPMainframe", "UseMLIS", "use MLSD listings when the server offers them"},
    {"FTPMainframe", "ReadTimeOut", "read time-out, ms"},
    {"FTPMainframe", "TransferTimeOut", "transfer time-out, ms"},
    {"FTPMainframe", "ConnectTimeOut", "connect time-out, ms"},
    {"FTPMainframe", "EnviaNomeTemporario",
     "uploads go to a temporary remote name (a dot, the name, a random part, \".qvxtmp\") and are "
     "renamed once the server reports the size sent (and, over FTP and FTPS where the server "
     "offers XSHA256 or HASH, the SHA-256 of what was sent); \"NÃO\" for servers that allow no "
     "rename (mainframe data sets): the file is written under its final name"},
    {"FtpSSL", "EncriptSSL",
     "FTPS mode: 0 implicit TLS, 1 explicit TLS required, 2 explicit TLS; with every value a "
     "server that offers no TLS is refused before the user name is sent (see \"PermitirSemTLS\")"},
    {"FtpSSL", "DataPortProtection", "protection of data connections: 0 clear, 1 private"},
    {"FtpSSL", "UseCCC", "clear the control channel after logon (CCC)"},
    {"FtpSSL", "AuthCmd", "AUTH command variant"},
    {"FtpSSL", "SSLVersions", "TLS versions offered"},
    {"FtpSSH", "PrivateKeyPath", "SSH private key file"},
    {"FtpSSH", "PassPhrase",
     "pass phrase of the private key (stored coded; a plain value is accepted)"},
    {"FtpSSH", "PublicKeyPath", "SSH public key file"},
    {"FtpSSH", "AuthModes",
     "SSH authentication methods (bit set: password, public key, keyboard-interactive, agent)"},
    {"FtpSSH", "ReadBufferLen", "SFTP read buffer, bytes"},
    {"FtpSSH", "WriteBufferLen", "SFTP write buffer, bytes"},
    {"", "@", "kind of schedule (interval or calendar)"},
    {"", "@Intervalo",
     "interval between runs, in minutes (fractions allowed), counted from the last run"},
    {"", "TipoAgenda", "kind of calendar"},
    {"", "DataAgenda", "first day"},
    {"", "HoraAgenda", "start time, as a fraction of a day"},
    {"", "HoraChecked", "the start time is in force"},
    {"", "HoraAgendaFim", "end time"},
    {"", "HoraFimChecked", "the end time is in force"},
    {"ProcedimentosAdicionais", "AcaoApos@",
     "0 nothing, 1 move, 2 delete, 3 replace a character, 4 change the extension, 5 insert a "
     "prefix, 6 insert a suffix, 7 number in sequence"},
    {"ProcedimentosAdicionais", "CaminhoApos@", "destination folder of a move"},
    {"ProcedimentosAdicionais", "DiasManterApos@", "days the moved files are kept"},
    {"ProcedimentosAdicionais", "StrAltApos@",
     "the character, extension, prefix or suffix the action uses"},
    {"ProcedimentosAdicionais", ".Executar", "run it"},
    {"ProcedimentosAdicionais", ".Nome",
     "command line (split into words, no shell; macros filled word by word) or plug-in identifier"},
    {"ProcedimentosAdicionais", ".TipoExec",
     "0 a program, 1 a plug-in from the data folder's `Plugins/`"},
    {"TrataArquivosQuorvanel", "SegundosArquivoEstavel",
     "a local file is sent only once nobody has it open for writing and it has not changed for "
     "this many seconds; 0 keeps only the open-for-writing check"},
    {"FtpSSL", "CaArquivo",
     "PEM file of the certificate authorities trusted for this task's FTPS server. A refused "
     "certificate in the error log names this key."},
    {"FtpSSL", "PinChavePublica",
     "The server's public key, \"sha256//\" + base64 of its SHA-256 digest; when set, a server "
     "showing this key is trusted whoever signed its certificate, and no other is."},
    {"FtpSSL", "AceitarQualquerCertificado",
     "Accept any certificate. Every connect then logs a warning; meant for a test server only."},
    {"FtpSSL", "PermitirSemTLS",
     "Unsafe. With \"EncriptSSL\" 2, go on in clear when the server offers no TLS: user, password, "
     "commands and files then cross the network readable by anyone on the path, who may also strip "
     "the server's TLS offer. Off, the connection ends before the logon and the error log has the "
     "line \"SecureFtpOmbComp.Connect:Servidor não ofereceu TLS, nada foi enviado sem criptografia "
     "(<libcurl's text>) (a tarefa pede FTPS, FtpSSL/EncriptSSL=<n>; só FtpSSL/PermitirSemTLS=SIM "
     "aceitaria este servidor, com usuário, senha e arquivos sem criptografia)\", which the error "
     "mail carries too. Data connections are always protected unless \"DataPortProtection\" is 0."},
    {"FtpSSH", "ArquivoKnownHosts",
     "OpenSSH known-hosts file that must hold the SFTP server's host key; an unknown or changed "
     "key refuses the connection before any credential is sent, and the error log names this key "
     "and the file."},
    {"Conexao", "Servidor", "host name or address of `quorvaneld`"},
    {"Conexao", "PortaTcp",
     "its port (1 to 65535); any other value refuses the logon (result 1, no connection) with the "
     "transport message \"Valor inválido em [Conexao] PortaTcp: \"<value>\" não é uma porta TCP (1 "
     "a 65535) em <file>\""},
    {"Conexao", "Tls", "TLS on; \"Não\" only for a plain service on loopback"},
    {"Conexao", "CaArquivo",
     "PEM file of the certificate authorities trusted for the service; a refused certificate "
     "leaves an error line in the agent's error log naming this key, \"PinChavePublica\" and this "
     "file"},
    {"Conexao", "PinChavePublica",
     "the service's public key as \"sha256//\" + base64; when set, it is the trust"},
    {"Conexao", "TempoConexao", "connect time-out, seconds (1 to 3600)"},
    {"Conexao", "TempoInatividade", "time-out of a silent connection, seconds (1 to 86400)"},
    {"Cifragem", "TipoCript", "0 no end-to-end ciphering; 1 AES-256-GCM with the key named below"},
    {"Cifragem", "ChaveEnvio", "name of the key files are ciphered with"},
    {"Cifragem", "ArquivoChaves",
     "key file: section \"Chaves\", name = 64 hexadecimal digits; must be mode 0600, or no key is "
     "used"},
    {"Uploads", "Exec@",
     "old layout of the network programs (\"Quorvanel\" + \".Executar\" in "
     "\"ProcedimentosAdicionais\"): run it"},
    {"Uploads", "NomeExec@", "old layout of \".Nome\": command line or plug-in identifier"},
    {"Uploads", "TipoExec@", "old layout of \".TipoExec\": 0 a program, 1 a plug-in"},
    {"FTPMainframe", "AposDownload",
     "old layout of \"DownloadFTP.AcaoApos\": 0 nothing, 1 delete, 2 insert the prefix "
     "\"PrefixoFtpRen\""},
    {"FTPMainframe", "PrefixoFtpRen",
     "old layout: prefix inserted after an FTP download (AposDownload 2)"},
    {"OperacoesFtp", "AcaoAposEnviarFtp",
     "old layout of \"UploadFTP.AcaoApos\": 0 move to \"EnviadosParaMainframe\", 1 delete, 2 "
     "insert a prefix"},
    {"Diretorios", "EnviadosParaMainframe",
     "old layout: folder (or prefix) of \"AcaoAposEnviarFtp\""},
};

} // namespace

// The result is never tied to the arguments: it points at a literal that lives as long as the
// program, so the caller must not free it and may keep it. There is no parameter for the kind of
// file, so a section and key used by both the general and a task file share one text, as the FTP
// connection keys do; such a text has to be true for both. An exact match after case folding is
// required, with no search by prefix and no fallback to the key alone.
const char* key_description(std::string_view section, std::string_view key) {
    // INI names are compared here without regard to case, so "logs" and "Logs" are the same
    // section. Both arguments are folded once, before the loop, and held as strings of their own;
    // the views need to stay valid only during the call.
    const std::string s = to_upper(section);
    const std::string k = to_upper(key);
    // A plain walk in table order. If a section and key were entered twice, the earlier entry
    // would hide the later one without any notice, so a changed text belongs in the existing entry
    // and not in a new one further down. A miss reads the whole table. That cost is paid once per
    // catalog row, which suits a list built for checks and reference pages but not a lookup inside
    // a load or a transfer loop.
    for (const Description& d : kDescriptions) {
        // The entry is folded as well, so the table can keep the spelling of the key tables. The
        // key is folded only when the section already matches, which spares that work for entries
        // of other sections. For "logs" and "ARQLOGFTP" the earlier "Logs" entries pass the first
        // test and fail the second, until "ArqLogFtp" matches both and gives "FTP trace log file".
        // Under "FTPMainframe" the same key would match nothing.
        if (to_upper(d.section) == s && to_upper(d.key) == k) {
            // The entry's own text, not a copy. A text of "none", as "AliasBD" has, is returned
            // like any other and is not the same as finding no entry.
            return d.text;
        }
    }
    // An empty string and not a null pointer, because append and plain assign the result straight
    // to a std::string. As no entry has an empty text, an empty result means that the key is not
    // in the table. That is no error: the catalog lets a description be empty, and for the window
    // cells and the last-run keys, which are not listed here, it puts in a text of its own after
    // the lookup.
    return "";
}

} // namespace qorvex::agent
