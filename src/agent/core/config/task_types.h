#pragma once

// The task record and the records it is built from. One task lives in its own INI file in the task
// folder; the FTP connection record also serves as the default connection of the general file.
// Enumerations are stored in the files as their ordinal number.

#include <cstdint>
#include <string>

#include "shared/datetime.h"

namespace qorvex::agent {

enum t_AcaoApos : int {
    auNada,
    auMove,
    auExclui,
    auAltCaractere,
    auAltExtensao,
    auInserePrefixo,
    auInsereSufixo,
    auSequenciar
};
enum t_AcaoSobreListaArqDisp : int { alReceber, alExcluir };
enum t_UsarSubPastaTarefa : int { sbtDefault, sbtSim, sbtNao };
enum t_EnvioProtoc : int { epNao, epConforme, epEspecifico };
enum T_ProtFtp : int { pFTP, pFTPS, pSFTP };
enum T_EncriptSSL : int { esImplicito, esRequerido, esExplicito };
enum T_DataPortProt : int { dpClear, dpPrivate };
enum T_AuthCmd : int { acAuto, acTLS, acSSL, acTLSC, acTLSP };
enum T_AuthMode : int { amTodos, amSenha, amPubKey, amTecladoInterativo, amPubKeyAgent };
enum T_SSLVersion : int { sslvSSLv2, sslvSSLv23, sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2 };

// Sets of the two enumerations above: bit n stands for the value n.
using T_AuthModes = std::uint8_t;
using T_SSLVersions = std::uint8_t;

constexpr std::uint8_t set_bit(int value) {
    return static_cast<std::uint8_t>(1U << value);
}

// What happens to a file after an operation.
struct t_CfgMovAposOp {
    t_AcaoApos v_Acao = auNada;
    std::string v_StrAlt;  // replacement character, new extension, prefix or suffix
    std::string v_Caminho; // destination folder of a move
    int v_DiasManterArquivos = 0;

    bool operator==(const t_CfgMovAposOp&) const = default;
};

// One additional program or class to run.
struct t_CfgProcAdic {
    bool v_Executar = false;
    std::string v_Nome;
    std::uint8_t v_TipoExec = 0;

    bool operator==(const t_CfgProcAdic&) const = default;
};

struct t_CfgProcAdicGrupoArquivo {
    t_CfgProcAdic v_PorCadaArquivo;
    t_CfgProcAdic v_PorGrupo;

    bool operator==(const t_CfgProcAdicGrupoArquivo&) const = default;
};

struct t_CfgProcAdicAntesEDepois {
    t_CfgProcAdicGrupoArquivo v_Antes;
    t_CfgProcAdicGrupoArquivo v_Depois;

    bool operator==(const t_CfgProcAdicAntesEDepois&) const = default;
};

struct t_CfgProcAdicTxRx {
    t_CfgProcAdicAntesEDepois v_Tx;
    t_CfgProcAdicAntesEDepois v_Rx;

    bool operator==(const t_CfgProcAdicTxRx&) const = default;
};

// Schedule of one operation of a task.
struct t_Periodicidade {
    int v_TipoPer = 0;
    double v_Intervalo = 0;
    int v_TipoAgenda = 0;
    TDateTime v_DataAgenda = 0;
    TDateTime v_HoraAgenda = 0; // time part used
    bool v_HoraChecked = false;
    TDateTime v_HoraAgendaFim = 0; // time part used
    bool v_HoraFimChecked = false;

    bool operator==(const t_Periodicidade&) const = default;
};

// One FTP, FTPS or SFTP connection with what to do with the files it moves.
struct T_CfgFtp {
    std::string v_ServidorFTP;
    std::string v_UserNameFtp;
    std::string v_PasswordFtp; // plain in memory, coded in the files
    int v_FtpPort = 0;
    int v_ServerTypeFtp = 0;
    bool v_ModoPasv = false;
    std::string v_DiretorioInicialUploadFtp;
    std::string v_RefArqUpFtp;
    std::string v_DiretorioInicialDownloadFtp;
    int v_TrataArqRxExistenteFtp = 0;
    std::string v_RefConsultaFtp;
    std::string v_PrefixoArquivos;
    int v_DelimLocal = 0;
    int v_DelimRemoto = 0;
    bool v_TransferAscii = false;
    std::string v_ArqLogFtp;
    bool v_GeraLogFtp = false;
    bool v_ActiveMonitorFreeze = false;
    t_CfgMovAposOp v_CfgMovAposOpDownloadFtp;
    t_CfgMovAposOp v_CfgMovAposOpUploadFtp;
    t_CfgMovAposOp v_CfgMovAposOpErroValidacaoAntesUpFtp; // has no key
    std::string v_CmdSiteInicial;
    T_ProtFtp v_Protocolo = pFTP;
    std::string v_Account;
    int v_LimiteTempoLeitura = 0;
    int v_LimiteTempoTransf = 0;
    int v_ConnectTimeout = 0;
    bool v_UseMLIS = false;
    T_EncriptSSL v_EncriptSSL = esImplicito;
    T_DataPortProt v_DataPortProtection = dpClear;
    bool v_UseCCC = false;
    T_AuthCmd v_AuthCmd = acAuto;
    T_SSLVersions v_SSLVersions = 0;
    std::string v_PrivateKeyPath;
    std::string v_PassPhrase;
    std::string v_PublicKeyPath;
    T_AuthModes v_AuthModes = 0;
    int v_TamBuffLeit = 0;
    int v_TamBuffGrav = 0;
    // Uploads land under a temporary remote name and take their name once complete; off for
    // servers that allow no rename (mainframe data sets), which then see the final name grow.
    bool v_EnviaNomeTemporario = true;
    // Trust of the server: FTPS certificates are checked against tls_ca_file (empty: the system
    // store) or, instead, the pinned public key ("sha256//<base64>"); tls_accept_any turns the
    // check off and is warned about at every connect. SFTP host keys must be in ssh_known_hosts
    // (empty: ~/.ssh/known_hosts of the user the agent runs as).
    std::string tls_ca_file;
    std::string tls_pinned_key;
    bool tls_accept_any = false;
    // Explicit FTPS that goes on in clear with a server offering no TLS: user, password and files
    // then cross the network readable. Off, such a server is refused before the logon.
    bool ftps_allow_clear = false;
    std::string ssh_known_hosts;

    bool operator==(const T_CfgFtp&) const = default;
};

// One task.
struct t_CfgTarefaEspecifica {
    std::string v_TarefaChave;
    std::string v_DescricaoTarefa;
    int v_QualConfigQuorvanel = 0;
    std::string v_ContextoQuorvanelLogon;
    std::string v_UsuarioQuorvanelLogon;
    std::string v_SenhaQuorvanelLogon; // plain in memory, coded in the file
    std::string v_NomeCfgQuorvanel;
    bool v_VisualizarStatus = false;
    bool v_VisualizarProgresso = false;
    int v_TipoBloqueio = 0;
    std::int64_t v_LimiteTamanho = 0;
    int v_LimiteQuantidade = 0;
    std::string v_DiretorioDecifrados;
    std::string v_DiretorioUploads;
    std::string v_RefArq;
    bool v_ExecutarTxQuorvanel = false;
    bool v_ExecutarRxQuorvanel = false;
    std::string v_NomeControleLock;
    bool v_NaoMarcaComoRx = false;
    bool v_IgnoraErroArqRxJaExistente = false;
    bool v_ChecarArquivoAposReceber = false;
    t_AcaoSobreListaArqDisp v_AcaoSobreListaArqDisp = alReceber;
    t_UsarSubPastaTarefa v_UsarSubpastaTarefaUp = sbtDefault;
    t_UsarSubPastaTarefa v_UsarSubpastaTarefaDn = sbtDefault;
    t_EnvioProtoc v_EnvioProtoc = epNao;
    int v_CodProtocoloEspecifico = 0;
    std::string v_DescricaoParaUpload;
    std::string v_DestinoParaUpload;
    t_CfgMovAposOp v_CfgMovAposOpUploadQrv;
    bool v_TratParciais = false;
    std::string v_RefParciais;
    t_CfgMovAposOp v_CfgMovAposOpErroValidacaoAntesUpQrv;
    bool v_ExecutarArqComandos = false;
    std::string v_RefComandos;
    t_CfgMovAposOp v_CfgMovAposOpComando;
    t_CfgProcAdicTxRx v_ProcAdicTxRxQuorvanel;
    t_CfgProcAdicTxRx v_ProcAdicTxRxFtp;
    bool v_NaoEnviarSe = false;
    bool v_EnviarSe = false;
    std::string v_Ext1EnvSe;
    std::string v_Ext2EnvSe;
    std::string v_Ext1NaoEnvSe;
    std::string v_Ext2NaoEnvSe;
    bool v_NaoReceberSe = false;
    bool v_ReceberSe = false;
    std::string v_Ext1RecSe;
    std::string v_Ext2RecSe;
    std::string v_Ext1NaoRecSe;
    std::string v_Ext2NaoRecSe;
    int v_FiltroIsn = 0;
    int v_FiltroNumControle = 0;
    std::string v_FiltroRefArq;
    int v_FiltroTipoArqCons = 0;
    int v_FiltroStatusLogon = 0;
    int v_FiltroStatusDest = 0;
    std::string v_FiltroOrigem;
    std::string v_FiltroDestino;
    int v_FiltroFlagData = 0;
    std::string v_filtroDataRef;
    std::string v_FiltroDataRefFinal;
    bool v_FiltroDataHoje = false;
    int v_FiltroDiasDifData = 0;
    int v_FiltroFlagDataExclusao = 0;
    TDateTime v_FiltroDataExclusao = 0;
    int v_FiltroTipoExclusao = 0;
    std::string v_FiltroOrigemExclusao;
    bool v_FiltroPesquisaExpurgo = false;
    TDateTime v_FiltroHoraExclusao = 0;
    bool v_FiltroHabConsHorExclusao = false;
    TDateTime v_FiltroHorarioEntrada = 0;
    TDateTime v_FiltroHorarioEntradaFinal = 0;
    bool v_FiltroHabHorarioEntrada = false;
    int v_FiltroOrdenar = 0;
    int v_QualConfigFtp = 0;
    bool v_ExecDownloadFtp = false;
    bool v_ExecUploadFtp = false;
    bool v_VincTxQuorvanel = false;
    std::string v_DirOrigemFtpNaoVinc;
    bool v_VincRxQuorvanel = false;
    std::string v_DirDestinoFtpNaoVinc;
    bool v_GerarJcl = false;
    std::string v_ModeloJcl;
    T_CfgFtp v_CfgFtp;
    t_Periodicidade v_PerEnvQrv;
    t_Periodicidade v_PerRecQrv;
    t_Periodicidade v_PerCmd;
    t_Periodicidade v_PerUpFtp;
    t_Periodicidade v_PerDnFtp;
    int v_TiposDeComandos = 0;
    std::string v_LinhasDeComandos;
    TDateTime v_DataCriacao = 0;
    TDateTime v_DataAlteracao = 0;
    TDateTime v_DataUltimaExecucao = 0; // has no key

    bool operator==(const t_CfgTarefaEspecifica&) const = default;
};

} // namespace qorvex::agent
