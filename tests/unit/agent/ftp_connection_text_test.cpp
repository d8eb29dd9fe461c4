#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/ftp_connection_text.h"

namespace qorvex::agent {
namespace {

T_CfgFtp connection(T_ProtFtp protocol) {
    T_CfgFtp cfg;
    cfg.v_Protocolo = protocol;
    cfg.v_ServidorFTP = "ftp.example";
    cfg.v_FtpPort = 21;
    cfg.v_UserNameFtp = "ana";
    cfg.v_PasswordFtp = "segredo";
    return cfg;
}

TEST(StrConexao, DescribesEachProtocolWithoutThePassword) {
    struct Case {
        T_CfgFtp cfg;
        std::string expected;
    };
    T_CfgFtp ftp_ascii = connection(pFTP);
    ftp_ascii.v_TransferAscii = true;
    ftp_ascii.v_ModoPasv = true;
    T_CfgFtp ftps = connection(pFTPS);
    ftps.v_EncriptSSL = esExplicito;
    ftps.v_AuthCmd = acTLSC;
    ftps.v_DataPortProtection = dpPrivate;
    ftps.v_UseCCC = true;
    T_CfgFtp sftp_modes = connection(pSFTP);
    sftp_modes.v_AuthModes = set_bit(amSenha) | set_bit(amPubKeyAgent);
    T_CfgFtp sftp_all = connection(pSFTP);
    sftp_all.v_AuthModes = set_bit(amTodos) | set_bit(amSenha);

    const std::vector<Case> cases = {
        {connection(pFTP),
         "Sessão Ftp: Prot=FTP Servidor=ftp.example Port=21 Usuario=ana Transf=Binary "},
        {ftp_ascii, "Sessão Ftp: Prot=FTP Servidor=ftp.example Port=21 Usuario=ana Transf=Ascii "
                    "Modo=Passivo "},
        {ftps, "Sessão Ftp: Prot=FTP/SSL Servidor=ftp.example Port=21 Usuario=ana Transf=Binary "
               "TLS=Explicit AuthCmd=TLS-C DataPort=Private UseCCC "},
        {connection(pFTPS), "Sessão Ftp: Prot=FTP/SSL Servidor=ftp.example Port=21 Usuario=ana "
                            "Transf=Binary TLS=Implicit AuthCmd=Auto DataPort=Clear "},
        {sftp_modes, "Sessão Ftp: Prot=SFTP/SSH Servidor=ftp.example Port=21 Usuario=ana "
                     "AuthMode=(Senha)(PubKeyAgent) "},
        {sftp_all, "Sessão Ftp: Prot=SFTP/SSH Servidor=ftp.example Port=21 Usuario=ana "
                   "AuthMode=(Todos) "},
    };
    for (const Case& c : cases) {
        const std::string text = f_StrConexao(c.cfg);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.find("segredo"), std::string::npos);
    }
}

} // namespace
} // namespace qorvex::agent
