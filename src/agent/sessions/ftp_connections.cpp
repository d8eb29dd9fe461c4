#include "agent/sessions/ftp_connections.h"

#include <algorithm>
#include <exception>

#include "agent/core/ftp_connect.h"

namespace qorvex::agent {

namespace {

// Idle longer than this, a connection must also answer its server before it serves again: a
// firewall may have forgotten it without a word to either side. Tasks of one server follow each
// other, so the connections they hand on are rarely idle that long.
constexpr std::chrono::seconds kOciosoSemPergunta{15};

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
        bool perguntar = false;
        {
            std::lock_guard lock(v_Cs);
            const auto achada =
                std::find_if(v_Livres.begin(), v_Livres.end(),
                             [&](const TLivre& livre) { return livre.v_Sessao == sessao; });
            if (achada == v_Livres.end()) {
                return nullptr;
            }
            conexao = std::move(achada->v_Conexao);
            perguntar =
                std::chrono::steady_clock::now() - achada->v_Devolvida >= kOciosoSemPergunta;
            v_Livres.erase(achada);
        }
        // Outside the lock: the check may wait for the server's answer.
        if (conexao->PrepareReuse(perguntar)) {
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
    v_Livres.push_back(
        {f_ConfiguracaoDaSessao(v_CfgFtp), std::move(v_Conexao), std::chrono::steady_clock::now()});
}

void TConexoesFtp::p_Esvazia() {
    std::vector<TLivre> livres;
    {
        std::lock_guard lock(v_Cs);
        livres.swap(v_Livres);
    }
    for (auto& livre : livres) {
        p_Fecha(livre.v_Conexao);
    }
}

} // namespace qorvex::agent
