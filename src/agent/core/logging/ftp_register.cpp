/*
 * Keeps one INI section per task with the connection it last used. write_ftp_register sets the
 * values of a section inside a single ini_update call, so a later run of the same task replaces
 * the earlier values.
 */
#include "agent/core/logging/ftp_register.h"

#include "shared/datetime_text.h"
#include "shared/ini.h"

namespace qorvex::agent {
namespace {

const char* protocol_name(T_ProtFtp protocolo) {
    switch (protocolo) {
    case pFTP:
        return "FTP";
    case pFTPS:
        return "FTP/SSL";
    case pSFTP:
        return "SFTP/SSH";
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets compilers
    // warn when a new protocol has no name here.
    return "?";
}

} // namespace

bool write_ftp_register(const std::string& arquivo, const t_CfgTarefaEspecifica& tarefa,
                        const std::string& v_Operacao) {
    const T_CfgFtp& ftp = tarefa.v_CfgFtp;
    const std::string& secao = tarefa.v_TarefaChave;
    const std::string data = format_date_time(now(), kFormatoDataHora);
    // The lambda refers to locals of this function, so it must not be kept beyond the call.
    return ini_update(arquivo, [&](IniDocument& doc) {
        doc.set(secao, "Data", data);
        doc.set(secao, "Servidor", ftp.v_ServidorFTP);
        doc.set(secao, "Usuario", ftp.v_UserNameFtp);
        doc.set(secao, "Operacao", v_Operacao);
        doc.set(secao, "Transf", ftp.v_TransferAscii ? "Ascii" : "Binary");
        doc.set(secao, "Prot", protocol_name(ftp.v_Protocolo));
        doc.set(secao, "Port", std::to_string(ftp.v_FtpPort));
        doc.set(secao, "s", "--------------------");
    });
}

} // namespace qorvex::agent
