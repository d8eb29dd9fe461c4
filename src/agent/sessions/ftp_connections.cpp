#include "agent/sessions/ftp_connections.h"

#include <algorithm>
#include <exception>

#include "agent/core/ftp_connect.h"

namespace qorvex::agent {

namespace {

void p_Fecha(TConexoesFtp::TConexao& conexao) {
    try {
        if (conexao && conexao->Connected()) {
            conexao->Disconnect();
        }
    } catch (const std::exception&) {
        // A connection that cannot be closed in order is gone already.
    }
    conexao.reset();
}

} // namespace

TConexoesFtp::~TConexoesFtp() {
    p_Esvazia();
}

TConexoesFtp::TConexao TConexoesFtp::f_Toma(const T_CfgFtp& v_CfgFtp, int& v_Descartadas) {
    v_Descartadas = 0;
    const T_CfgFtp sessao = f_ConfiguracaoDaSessao(v_CfgFtp);
    for (;;) {
        TConexao conexao;
        {
            std::lock_guard lock(v_Cs);
            const auto achada =
                std::find_if(v_Livres.begin(), v_Livres.end(),
                             [&](const auto& livre) { return livre.first == sessao; });
            if (achada == v_Livres.end()) {
                return nullptr;
            }
            conexao = std::move(achada->second);
            v_Livres.erase(achada);
        }
        // Outside the lock: an SFTP check may wait for its server's answer.
        if (conexao->PrepareReuse()) {
            return conexao;
        }
        ++v_Descartadas;
        p_Fecha(conexao);
    }
}

void TConexoesFtp::p_Devolve(const T_CfgFtp& v_CfgFtp, TConexao v_Conexao) {
    if (!v_Conexao || !v_Conexao->Connected()) {
        p_Fecha(v_Conexao);
        return;
    }
    std::lock_guard lock(v_Cs);
    v_Livres.emplace_back(f_ConfiguracaoDaSessao(v_CfgFtp), std::move(v_Conexao));
}

void TConexoesFtp::p_Esvazia() {
    std::vector<std::pair<T_CfgFtp, TConexao>> livres;
    {
        std::lock_guard lock(v_Cs);
        livres.swap(v_Livres);
    }
    for (auto& livre : livres) {
        p_Fecha(livre.second);
    }
}

} // namespace qorvex::agent
