#pragma once

// The logged-on FTP, FTPS and SFTP connections of one activation of an FTP kind. Each task of the
// activation would otherwise connect, read the banner, log on and quit; a task now takes the
// connection the task before it left for the same session (equal settings, see
// f_ConfiguracaoDaSessao), and gives it back when its run ended with the connection in a known
// state. The activation closes what is left at its end.

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "agent/core/config/task_types.h"
#include "transports/ftp/secure_ftp_omb.h"

namespace qorvex::agent {

class TConexoesFtp {
public:
    using TConexao = std::unique_ptr<transports::TSecureFtpOmbComp>;

    TConexoesFtp() = default;
    ~TConexoesFtp();
    TConexoesFtp(const TConexoesFtp&) = delete;
    TConexoesFtp& operator=(const TConexoesFtp&) = delete;

    // A connection logged on for that session, still serving and back in its logon folder, or
    // none. v_Descartadas counts those found ended by their server and closed on the way.
    TConexao f_Toma(const T_CfgFtp& v_CfgFtp, int& v_Descartadas);
    // A connection that served its run to the end, its events already taken off the run.
    void p_Devolve(const T_CfgFtp& v_CfgFtp, TConexao v_Conexao);
    // Logs every connection off (QUIT, or the SSH goodbye).
    void p_Esvazia();

private:
    struct TLivre {
        T_CfgFtp v_Sessao;
        TConexao v_Conexao;
        std::chrono::steady_clock::time_point v_Devolvida;
    };
    std::mutex v_Cs;
    std::vector<TLivre> v_Livres;
};

} // namespace qorvex::agent
