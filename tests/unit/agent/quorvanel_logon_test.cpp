#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/quorvanel_logon.h"
#include "quorvanel/quorvanel_api.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

// A stand-in with the client control's logon members, counting what the rule asks of it. The
// server and port are what the control's configuration file names.
struct StandInControl {
    std::string NomeModulo, VersaoModuloCliente, ArqConfigPadrao;
    bool RecarregaConfig = false, StatusVisivel = false, ProgressoVisivel = false;
    bool SessaoAberta = false;
    std::string cfgServidor = "srv-a";
    int cfgPortaTcp = 7000;
    int logons = 0, closes = 0, result = 0;
    bool fail_with_exception = false;

    int f_AbreSessao(const std::string&, const std::string&, const std::string&) {
        // Thrown before the counter moves, so a logon that throws is not counted.
        if (fail_with_exception) {
            throw std::runtime_error("falhou");
        }
        ++logons;
        // Only result 0 opens the session, and this flag is what allows or rules out reuse.
        SessaoAberta = result == 0;
        return result;
    }
    int f_FechaSessao() {
        ++closes;
        SessaoAberta = false;
        return 0;
    }
};

class QuorvanelLogonTest : public ::testing::Test {
protected:
    int open(StandInControl& api, const QuorvanelLogon& request) {
        return open_quorvanel_session(
            api, request, last, "qorvex",
            [this](const std::string& line) { errors.push_back(line); },
            "Excecao em TTratSessao.f_AbriuSessaoQuorvanel-1: ");
    }
    LastQuorvanelLogon last;
    std::vector<std::string> errors;
    const QuorvanelLogon logon{"/d/quorvanel.cfg", "ctx", "ana", "pw", true, false};
};

TEST_F(QuorvanelLogonTest, SameLogonReusesTheOpenSession) {
    StandInControl api;
    EXPECT_EQ(open(api, logon), 0);
    EXPECT_EQ(open(api, logon), 0);
    EXPECT_EQ(api.logons, 1);
    EXPECT_EQ(api.closes, 0);
    EXPECT_EQ(api.NomeModulo, "qorvex");
    EXPECT_EQ(api.ArqConfigPadrao, "/d/quorvanel.cfg");
    EXPECT_TRUE(api.RecarregaConfig);
    EXPECT_TRUE(api.StatusVisivel);
}

TEST_F(QuorvanelLogonTest, AnyDifferenceLogsOnAgain) {
    // Each run starts with a fresh control that has no open session, so its first open logs on
    // whatever the record still holds from the previous run.
    const auto changed = [&](auto change) {
        StandInControl api;
        EXPECT_EQ(open(api, logon), 0);
        QuorvanelLogon other = logon;
        change(other, api);
        EXPECT_EQ(open(api, other), 0);
        // The old session must be closed once before the second logon; two logons without a close
        // would leave it open.
        return api.logons == 2 && api.closes == 1;
    };
    EXPECT_TRUE(changed([](QuorvanelLogon& l, StandInControl&) { l.v_NomeCfgQuorvanel += "2"; }));
    EXPECT_TRUE(
        changed([](QuorvanelLogon& l, StandInControl&) { l.v_UsuarioQuorvanelLogon = "bia"; }));
    EXPECT_TRUE(changed([](QuorvanelLogon& l, StandInControl&) { l.v_SenhaQuorvanelLogon = "x"; }));
    EXPECT_TRUE(
        changed([](QuorvanelLogon& l, StandInControl&) { l.v_ContextoQuorvanelLogon = "c2"; }));
    // Here the request is identical and only the control's configuration moved, so server and port
    // must be part of the comparison.
    EXPECT_TRUE(changed([](QuorvanelLogon&, StandInControl& a) { a.cfgPortaTcp = 7001; }));
    EXPECT_TRUE(changed([](QuorvanelLogon&, StandInControl& a) { a.cfgServidor = "srv-b"; }));
}

TEST_F(QuorvanelLogonTest, FailedLogonIsRememberedAndNotReused) {
    StandInControl api;
    api.result = 4;
    EXPECT_EQ(open(api, logon), 4);
    EXPECT_EQ(last.v_UltimoResultAbreSessao, 4);
    api.result = 0;
    EXPECT_EQ(open(api, logon), 0); // no session was open: a new logon
    EXPECT_EQ(api.logons, 2);
}

TEST_F(QuorvanelLogonTest, ErrorsGive98AndAnErrorLine) {
    StandInControl api;
    api.fail_with_exception = true;
    // The exception is turned into code 98 and does not reach the caller; its text follows the
    // given prefix in the error line.
    EXPECT_EQ(open(api, logon), 98);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], "Excecao em TTratSessao.f_AbriuSessaoQuorvanel-1: falhou");
}

} // namespace
} // namespace qorvex::agent

namespace qorvex::agent {
namespace {

// The real control: a logon that fails says where it went and as whom, and a control settings
// file that does not exist says so rather than only "Erro Conexão não efetuada".
TEST_F(QuorvanelLogonTest, AFailedLogonNamesServerPortUserAndAMissingSettingsFile) {
    test::TempDir dir;
    const std::string missing = dir.file("QuorvanelApi.ini");
    quorvanel::TQuorvanelAPIX api;
    const QuorvanelLogon request{missing, "ctx", "ana", "pw", false, false};
    EXPECT_NE(open_quorvanel_session(
                  api, request, last, "qorvex",
                  [this](const std::string& line) { errors.push_back(line); }, "Excecao: "),
              0);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("usuário ana"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(":7443"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Arquivo de configurações do controle não existe: " + missing),
              std::string::npos)
        << errors[0];

    // With the file, the reason is the file's: no server named in it.
    std::ofstream(missing) << "[Conexao]\nPortaTcp=7001\n";
    errors.clear();
    EXPECT_NE(open_quorvanel_session(
                  api, request, last, "qorvex",
                  [this](const std::string& line) { errors.push_back(line); }, "Excecao: "),
              0);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find(":7001, usuário ana"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("não existe"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Nenhum servidor configurado"), std::string::npos) << errors[0];
}

} // namespace
} // namespace qorvex::agent
