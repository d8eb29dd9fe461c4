/*
 * Prepares the FTP component from a connection record, connects it and reports failures as text.
 * f_Ftp_Conecta checks the port, calls configure_ftp_client, connects under the caller's mutex and
 * turns exceptions into v_Msg, with advice from trust_hint when the server was not trusted. The
 * overload that takes the controller supplies its mutex and error log. f_ConfiguracaoDaSessao
 * stands apart from that path: it reduces a record to the part by which connections can be
 * compared.
 */
#include "agent/core/ftp_connect.h"

#include "agent/core/agent_controller.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {

namespace tr = transports;

namespace {

constexpr int kProgressInterval = 5000;

// A value outside the three named modes is treated as explicit TLS.
tr::TIdUseTLS tls_mode(T_EncriptSSL mode) {
    switch (mode) {
    case esImplicito:
        return tr::utUseImplicitTLS;
    case esRequerido:
        return tr::utUseRequireTLS;
    case esExplicito:
    default:
        return tr::utUseExplicitTLS;
    }
}

// Shared by the FTP and FTPS branches, which differ in their TLS options. The SFTP branch does not
// call it, because it fills the options and settings of another client object.
void common_ftp_settings(tr::TSecureFtpOmbComp& comp, const T_CfgFtp& cfg) {
    tr::TIdFtpSSL& ftp = *comp.IdFtpSClient();
    tr::FtpOptions& o = ftp.options();
    o.account = cfg.v_Account;
    o.passive = cfg.v_ModoPasv;
    o.use_mlis = cfg.v_UseMLIS;
    comp.SetTransferType(cfg.v_TransferAscii ? tr::ftASCII : tr::ftBinary);
    tr::ConnectionSettings& s = ftp.settings();
    s.read_timeout_ms = cfg.v_LimiteTempoLeitura;
    s.transfer_timeout_ms = cfg.v_LimiteTempoTransf;
    s.connect_timeout_ms = cfg.v_ConnectTimeout;
}

} // namespace

void configure_ftp_client(tr::TSecureFtpOmbComp& comp, const T_CfgFtp& cfg) {
    tr::FtpOptions& o = comp.IdFtpSClient()->options();
    switch (cfg.v_Protocolo) {
    case pFTPS:
        comp.SetProtocol(tr::fp_Ftp);
        common_ftp_settings(comp, cfg);
        o.use_tls = tls_mode(cfg.v_EncriptSSL);
        o.use_ccc = cfg.v_UseCCC;
        // The AUTH choices are in the same order as the record's.
        o.auth_cmd = static_cast<tr::TIdFTPAuthCmd>(cfg.v_AuthCmd);
        // Only dpPrivate selects Private; any other value in the record gives Clear.
        o.data_port_protection = cfg.v_DataPortProtection == dpPrivate ? tr::Private : tr::Clear;
        comp.SetSSLVersions(cfg.v_SSLVersions);
        o.trust = {cfg.tls_ca_file, cfg.tls_pinned_key, cfg.tls_accept_any};
        o.allow_clear = cfg.ftps_allow_clear;
        break;
    case pSFTP: {
        comp.SetProtocol(tr::fp_SFtp);
        tr::SftpOptions& s = comp.SFtpClient()->options();
        s.private_key_path = cfg.v_PrivateKeyPath;
        s.pass_phrase = cfg.v_PassPhrase;
        s.public_key_path = cfg.v_PublicKeyPath;
        // The record's modes are in the same order as the client's.
        s.auth_modes = cfg.v_AuthModes;
        s.read_buffer = cfg.v_TamBuffLeit;
        s.write_buffer = cfg.v_TamBuffGrav;
        s.known_hosts_file = cfg.ssh_known_hosts;
        // The connect and read limits also bound an SFTP session, so a silent server ends the
        // call instead of holding the session thread.
        tr::ConnectionSettings& c = comp.SFtpClient()->settings();
        c.connect_timeout_ms = cfg.v_ConnectTimeout;
        c.read_timeout_ms = cfg.v_LimiteTempoLeitura;
        break;
    }
    case pFTP:
    default:
        comp.SetProtocol(tr::fp_Ftp);
        common_ftp_settings(comp, cfg);
        // Written even though plain FTP needs no TLS options: a component configured for FTPS
        // earlier would otherwise keep that mode. An unknown protocol value also lands in this
        // branch.
        o.use_tls = tr::utNoTLSSupport;
        break;
    }
    comp.SetUserName(cfg.v_UserNameFtp);
    comp.SetPassword(cfg.v_PasswordFtp);
    // The cast keeps the low 16 bits, so 65557 would become port 21. f_Ftp_Conecta checks the port
    // before it calls this function; another caller has to do the same.
    comp.SetPort(static_cast<std::uint16_t>(cfg.v_FtpPort));
    comp.SetHost(cfg.v_ServidorFTP);
    comp.SetMinProgressInterval(kProgressInterval);
    comp.SetIpVersion(tr::Iv_IPv4);
}

T_CfgFtp f_ConfiguracaoDaSessao(const T_CfgFtp& cfg) {
    T_CfgFtp sessao = cfg;
    // A default record supplies the neutral values, so the fields reset below come out equal
    // whatever the task had in them. Two records that differ just in v_RefArqUpFtp reduce to the
    // same session, while a different v_PasswordFtp keeps them apart.
    const T_CfgFtp nada;
    sessao.v_DiretorioInicialUploadFtp = nada.v_DiretorioInicialUploadFtp;
    sessao.v_RefArqUpFtp = nada.v_RefArqUpFtp;
    sessao.v_DiretorioInicialDownloadFtp = nada.v_DiretorioInicialDownloadFtp;
    sessao.v_TrataArqRxExistenteFtp = nada.v_TrataArqRxExistenteFtp;
    sessao.v_RefConsultaFtp = nada.v_RefConsultaFtp;
    sessao.v_PrefixoArquivos = nada.v_PrefixoArquivos;
    sessao.v_DelimLocal = nada.v_DelimLocal;
    sessao.v_DelimRemoto = nada.v_DelimRemoto;
    // Set again before every transfer.
    sessao.v_TransferAscii = nada.v_TransferAscii;
    sessao.v_ArqLogFtp = nada.v_ArqLogFtp;
    sessao.v_GeraLogFtp = nada.v_GeraLogFtp;
    sessao.v_ActiveMonitorFreeze = nada.v_ActiveMonitorFreeze;
    sessao.v_CfgMovAposOpDownloadFtp = nada.v_CfgMovAposOpDownloadFtp;
    sessao.v_CfgMovAposOpUploadFtp = nada.v_CfgMovAposOpUploadFtp;
    sessao.v_CfgMovAposOpErroValidacaoAntesUpFtp = nada.v_CfgMovAposOpErroValidacaoAntesUpFtp;
    sessao.v_CmdSiteInicial = nada.v_CmdSiteInicial;
    sessao.v_EnviaNomeTemporario = nada.v_EnviaNomeTemporario;
    return sessao;
}

namespace {

// What the operator would set to trust the refused server, named as the task file names it.
std::string trust_hint(const tr::FtpTrustError& error, const T_CfgFtp& cfg) {
    // The returned text starts with a blank because it is appended directly to the error's own
    // message. Refusals other than the two tested here get the certificate advice at the end.
    if (error.refusal() == tr::TrustRefusal::ssh_host_key) {
        return " (para confiar neste servidor, registre sua chave em " + error.trust_file() +
               " ou indique outro arquivo em FtpSSH/ArquivoKnownHosts)";
    }
    if (error.refusal() == tr::TrustRefusal::no_tls) {
        return " (a tarefa pede FTPS, FtpSSL/EncriptSSL=" + std::to_string(cfg.v_EncriptSSL) +
               "; só FtpSSL/PermitirSemTLS=SIM aceitaria este servidor, com usuário, senha e "
               "arquivos sem criptografia)";
    }
    return " (para confiar neste servidor, indique a CA que emitiu seu certificado em "
           "FtpSSL/CaArquivo ou fixe sua chave pública em FtpSSL/PinChavePublica)";
}

} // namespace

bool f_Ftp_Conecta(tr::TSecureFtpOmbComp& SecureFtpOmbComp, const T_CfgFtp& v_CfgFtp,
                   std::string& v_Msg, std::mutex& v_CsAX,
                   const std::function<void(const std::string&)>& log_error) {
    v_Msg.clear();
    // Checked before the component is touched: a refused port leaves its earlier configuration as
    // it was, and the function returns false without asking Logged().
    if (!parse_port(std::to_string(v_CfgFtp.v_FtpPort))) {
        v_Msg = port_refusal("FTPMainframe", "FtpPort", std::to_string(v_CfgFtp.v_FtpPort));
        if (log_error) {
            log_error("SecureFtpOmbComp.Connect:" + v_Msg);
        }
        return false;
    }
    try {
        configure_ftp_client(SecureFtpOmbComp, v_CfgFtp);
        // Logged before the attempt, so the warning appears even when the connect then fails.
        // log_error may be an empty function, hence the test before each call.
        if (v_CfgFtp.v_Protocolo == pFTPS && v_CfgFtp.tls_accept_any && log_error) {
            log_error("Aviso: FTPS sem verificação do certificado do servidor " +
                      v_CfgFtp.v_ServidorFTP + ":" + std::to_string(v_CfgFtp.v_FtpPort) +
                      " (AceitarQualquerCertificado)");
        }
        // Covers the connect but not the configuration above. The guard is destroyed as an
        // exception leaves the try block, so the handlers below call log_error with v_CsAX already
        // released.
        std::lock_guard lock(v_CsAX);
        SecureFtpOmbComp.Connect();
    } catch (const tr::FtpTrustError& error) {
        // Trust refusals are handled apart from other errors so that the message also tells the
        // operator which setting to change.
        v_Msg = std::string(error.what()) + trust_hint(error, v_CfgFtp);
        if (log_error) {
            log_error("SecureFtpOmbComp.Connect:" + v_Msg);
        }
    } catch (const std::exception& error) {
        v_Msg = error.what();
        if (log_error) {
            log_error("SecureFtpOmbComp.Connect:" + v_Msg);
        }
    }
    // The component's own state decides the result, also after a caught exception. If Connect()
    // returned without a login and without raising, the result would be false with v_Msg empty.
    return SecureFtpOmbComp.Logged();
}

bool f_Ftp_Conecta(TAgenteTratador& controller, tr::TSecureFtpOmbComp& SecureFtpOmbComp,
                   const T_CfgFtp& v_CfgFtp, std::string& v_Msg) {
    // The lambda holds the controller by reference, which is enough because log_error is used only
    // during this call.
    return f_Ftp_Conecta(SecureFtpOmbComp, v_CfgFtp, v_Msg, controller.v_CsAX,
                         [&controller](const std::string& line) { controller.p_LogErros(line); });
}

} // namespace qorvex::agent
