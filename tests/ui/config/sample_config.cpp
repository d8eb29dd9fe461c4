/*
 * Builds one filled-in general configuration record. It starts from a default-constructed
 * t_CfgMonGenerico and overwrites its fields with fixed values: a loop fills the per-session
 * arrays, and the FTP connection block comes last. Only the control file path comes from the
 * caller. The record is returned by value, so a test may change its copy freely, and the task form
 * tests take just its v_CfgFtp part.
 */
#include "sample_config.h"

namespace qorvex::test {

agent::t_CfgMonGenerico sample_general_config(const std::string& control_file) {
    agent::t_CfgMonGenerico r;
    r.v_ContextoQuorvanelLogon = "CTX";
    r.v_UsuarioQuorvanelLogon = "OPERADOR";
    // The accented letters take non-ASCII text through whatever stores the password.
    r.v_SenhaQuorvanelLogon = "s3nh@ çá";
    r.v_NomeCfgQuorvanel = control_file;
    // Values grow with k so that two session kinds swapped by mistake are noticed: kind 0 gets 2
    // and 10, kind 1 gets 3 and 11.
    for (int k = 0; k < agent::kSessionKinds; ++k) {
        const auto i = static_cast<std::size_t>(k);
        r.v_QtdMaxSimult[i] = 2 + k;
        r.v_TarefasParalelo[i] = 10 + k;
        r.v_ArqRelat[i] = "/var/log/qorvex/sessao" + std::to_string(k) + ".txt";
        r.v_TempoDormeConsulta[i] = 30000 * (k + 1); // half minutes
        r.v_Ativar[i] = k % 2 == 0;
        // One window per kind is switched on, in row k % 7 and column 5; the modulo keeps the row
        // within 0 to 6 however many kinds there are.
        r.v_JanelasAtivacao[i][static_cast<std::size_t>(k % 7)][5].v_Ativa = true;
    }
    r.v_TarefasParaleloEmail = true;
    r.v_ContinuaCiclosAposErroComm = true;
    r.v_SincronizarThreads = true;
    r.v_UsarSubPastasTarefas = true;
    r.v_ArqLogErros = "/var/log/qorvex/erros.log";
    r.v_FormaGeracaoLog = 2;
    r.v_SupMsgPrev = true;
    r.v_GeraLogErros = true;
    r.v_GeraLogErrosParcial = true;
    r.v_GeraLogEventos = true;
    r.v_DescartaDnFtpZero = true;
    r.v_QtdMaxErrosExcecao = 7;
    r.v_DataBaseNameUploads = "postgresql://db.exemplo/uploads";
    r.v_NomeTabUploads = "UPLOADS";
    r.v_UsuarioBDUploads = "banco";
    r.v_SenhaBDUploads = "segredo";
    r.v_ManterConexaoBD = true;
    r.v_EnvMailErros = true;
    r.v_SGeralMailErros = true;
    r.v_SUpGenErros = true;
    r.v_SUpQuorvanelMailErros = true;
    r.v_SDnQuorvanelMailErros = true;
    r.v_SUpAvulsosQuorvanelMailErros = true;
    r.v_SDnAvulsosQuorvanelMailErros = true;
    r.v_SComandosMailErros = true;
    r.v_SUpFtpMailErros = true;
    r.v_SDnFtpMailErros = true;
    r.v_MailOrigemErros = "agente@exemplo";
    r.v_MailDestErros = "ops@exemplo;chefe@exemplo";
    r.v_ServSmtp = "smtp.exemplo";
    r.v_PeriodMailErros = 1;
    // The line break and the tab inside the value must survive storage too.
    r.v_CorpoMailErros = "[TextoAutomatico]\nFalhas do dia\tcom tabulação";
    r.v_AssuntoMailErros = "[AssuntoAutomatico] Falhas";
    r.v_ModoExibicaoTarefasCfg = 2;
    r.v_CfgFtp.v_ServidorFTP = "ftp.exemplo";
    r.v_CfgFtp.v_FtpPort = 2121;
    r.v_CfgFtp.v_Protocolo = agent::pFTPS;
    r.v_CfgFtp.v_EncriptSSL = agent::esRequerido;
    r.v_CfgFtp.v_DataPortProtection = agent::dpPrivate;
    r.v_CfgFtp.v_UseCCC = true;
    r.v_CfgFtp.v_TransferAscii = true;
    r.v_CfgFtp.v_CmdSiteInicial = "SITE UMASK 022";
    r.v_CfgFtp.v_LimiteTempoLeitura = 30000;
    r.v_CfgFtp.v_TamBuffGrav = 16384;
    r.v_CfgFtp.tls_ca_file = "/etc/ssl/certs/banco.pem";
    r.v_CfgFtp.tls_accept_any = true;
    r.v_CfgFtp.ssh_known_hosts = "/etc/qorvex/known_hosts";
    // The enum values serve as bit positions, so this mask holds two methods at once.
    r.v_CfgFtp.v_AuthModes = (1U << agent::amPubKey) | (1U << agent::amTecladoInterativo);
    return r;
}

} // namespace qorvex::test
