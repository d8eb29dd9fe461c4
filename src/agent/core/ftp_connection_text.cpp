/*
 * Builds the one-line text that describes an FTP connection from its settings. f_StrConexao picks
 * the protocol and joins the pieces its helpers return; each helper ends its text with a blank, so
 * the pieces can be concatenated in a chosen order without separators. The settings are only read
 * and no state is kept.
 */
#include "agent/core/ftp_connection_text.h"

#include <array>

namespace qorvex::agent {
namespace {

std::string server_items(const T_CfgFtp& cfg) {
    return "Servidor=" + cfg.v_ServidorFTP + " Port=" + std::to_string(cfg.v_FtpPort) +
           " Usuario=" + cfg.v_UserNameFtp + " ";
}

std::string transfer_items(const T_CfgFtp& cfg) {
    std::string text = cfg.v_TransferAscii ? "Transf=Ascii " : "Transf=Binary ";
    if (cfg.v_ModoPasv) {
        text += "Modo=Passivo ";
    }
    return text;
}

std::string tls_items(const T_CfgFtp& cfg) {
    static constexpr std::array<const char*, 3> kTls = {"TLS=Implicit ", "TLS=Required ",
                                                        "TLS=Explicit "};
    static constexpr std::array<const char*, 5> kAuth = {
        "AuthCmd=Auto ", "AuthCmd=TLS ", "AuthCmd=SSL ", "AuthCmd=TLS-C ", "AuthCmd=TLS-P "};
    std::string text;
    // An index outside the table adds no item instead of reading past its end; 1 gives
    // "TLS=Required ". The order of the table is therefore the meaning of the stored number.
    if (cfg.v_EncriptSSL >= 0 && cfg.v_EncriptSSL < static_cast<int>(kTls.size())) {
        text += kTls[static_cast<std::size_t>(cfg.v_EncriptSSL)];
    }
    if (cfg.v_AuthCmd >= 0 && cfg.v_AuthCmd < static_cast<int>(kAuth.size())) {
        text += kAuth[static_cast<std::size_t>(cfg.v_AuthCmd)];
    }
    // Any value other than dpPrivate is described as Clear.
    text += cfg.v_DataPortProtection == dpPrivate ? "DataPort=Private " : "DataPort=Clear ";
    if (cfg.v_UseCCC) {
        text += "UseCCC ";
    }
    return text;
}

std::string auth_mode_items(const T_CfgFtp& cfg) {
    // An empty set is shown by the forms as "all modes", and works so.
    if (cfg.v_AuthModes == 0 || (cfg.v_AuthModes & set_bit(amTodos)) != 0) {
        return "AuthMode=(Todos) ";
    }
    // Reached only with some bit set and amTodos clear. The modes follow each other without
    // blanks, so amSenha with amPubKey gives "AuthMode=(Senha)(PublicKey) ".
    std::string text = "AuthMode=";
    if ((cfg.v_AuthModes & set_bit(amSenha)) != 0) {
        text += "(Senha)";
    }
    if ((cfg.v_AuthModes & set_bit(amPubKey)) != 0) {
        text += "(PublicKey)";
    }
    if ((cfg.v_AuthModes & set_bit(amTecladoInterativo)) != 0) {
        text += "(Interativo)";
    }
    if ((cfg.v_AuthModes & set_bit(amPubKeyAgent)) != 0) {
        text += "(PubKeyAgent)";
    }
    return text + " ";
}

} // namespace

std::string f_StrConexao(const T_CfgFtp& v_CfgFtp) {
    std::string text = "Sessão Ftp: ";
    switch (v_CfgFtp.v_Protocolo) {
    case pFTPS:
        return text + "Prot=FTP/SSL " + server_items(v_CfgFtp) + transfer_items(v_CfgFtp) +
               tls_items(v_CfgFtp);
    case pSFTP:
        return text + "Prot=SFTP/SSH " + server_items(v_CfgFtp) + auth_mode_items(v_CfgFtp);
    // A protocol value outside the known ones is described as plain FTP.
    case pFTP:
    default:
        return text + "Prot=FTP " + server_items(v_CfgFtp) + transfer_items(v_CfgFtp);
    }
}

} // namespace qorvex::agent
