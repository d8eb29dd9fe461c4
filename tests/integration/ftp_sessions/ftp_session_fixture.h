#pragma once

// What the FTP session tests share: a controller over a temporary data folder, a folder of the
// test's own on a server, a task of a connection with local folders of its own, and one
// activation of each FTP kind for that task.

#include <cctype>
#include <filesystem>
#include <string>

#include "agent/sessions/ftp_downloads.h"
#include "agent/sessions/ftp_uploads.h"
#include "ftp_servers.h"
#include "session_test_kind.h"

namespace qorvex::agent::test {

// How many times part stands in text.
inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class FtpSessionFixture : public SessionFixture {
protected:
    // A folder of its own on the FTP servers' side (and sshd's), named after the test.
    std::string pasta_remota(const std::string& sufixo, const std::filesystem::path& raiz = {}) {
        const std::string nome =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            sufixo;
        std::string limpo;
        for (char c : nome) {
            limpo += std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' ? c : '_';
        }
        std::filesystem::create_directories(
            (raiz.empty() ? qorvex::test::FtpServers::get().home() : raiz) / limpo);
        return limpo;
    }

    t_CfgTarefaEspecifica tarefa(const T_CfgFtp& c, const std::string& chave = "TAREFA") {
        t_CfgTarefaEspecifica t;
        t.v_TarefaChave = chave;
        t.v_CfgFtp = c;
        t.v_ExecDownloadFtp = true;
        t.v_ExecUploadFtp = true;
        t.v_DirDestinoFtpNaoVinc = dir.file("recebidos");
        t.v_DirOrigemFtpNaoVinc = dir.file("a-enviar");
        t.v_CfgFtp.v_RefConsultaFtp = "*";
        t.v_CfgFtp.v_RefArqUpFtp = "*.*";
        std::filesystem::create_directories(t.v_DirDestinoFtpNaoVinc);
        std::filesystem::create_directories(t.v_DirOrigemFtpNaoVinc);
        return t;
    }

    bool baixa(t_CfgTarefaEspecifica& t) {
        TTratDownloadsFTP sessao(*controller);
        TQuorvanelResultList lista;
        return sessao.f_TrataRegrasParticularesTarefaEspecifica(t.v_TarefaChave, t, lista);
    }
    bool envia(t_CfgTarefaEspecifica& t) {
        TTratUploadsFTP sessao(*controller);
        TQuorvanelResultList lista;
        return sessao.p_TrataRegrasParticularesSistemaEspecifico(t.v_TarefaChave, t, lista);
    }
};

} // namespace qorvex::agent::test
