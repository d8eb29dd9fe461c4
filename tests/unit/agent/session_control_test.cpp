// The network-service control of a unit of work: created with the program's name and version,
// freed with its reference cleared, failures counted, and the process ended once they pass the
// configured limit.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/session/process_end.h"
#include "session_test_kind.h"
#include "shared/paths.h"
#include "shared/system_info.h"

namespace qorvex::agent::test {
namespace {

// A session whose controls fail to be made or freed while the test says so.
class FailingControls : public TTratTeste {
public:
    using TTratTeste::TTratTeste;
    // Read at the moment of the call, so a test can switch failures on and off on one live
    // session, as the creation test does between its two runs of failures.
    bool fail_create = false;
    bool fail_release = false;

protected:
    // Throws before the base class is reached, so no control exists when the error arises. The
    // text "sem recursos" is what the creation test later looks for in the published line.
    std::unique_ptr<quorvanel::TCustomQuorvanelApi> f_CriaControle() override {
        if (fail_create) {
            throw std::runtime_error("sem recursos");
        }
        return TTratTeste::f_CriaControle();
    }
    // Throws with `api` untouched, still holding its control. A null reference after a failed
    // release therefore has to come from p_LiberaQorvApiX, not from this override.
    void p_DestroiControle(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& api) override {
        if (fail_release) {
            throw std::runtime_error("travado");
        }
        TTratTeste::p_DestroiControle(api);
    }
};

class SessionControlTest : public SessionFixture {
protected:
    // With a limit of 2 the third failure is the first one above it. The handler stores the code
    // and returns, so the test goes on running and can inspect what was asked for.
    SessionControlTest() {
        configure([](t_CfgMonGenerico& cfg) { cfg.v_QtdMaxErrosExcecao = 2; });
        set_process_end([this](int code) { ends.push_back(code); });
    }
    // The handler captured `this`, so it is removed here, while `ends` still exists: members are
    // destroyed after this body has run.
    ~SessionControlTest() override { set_process_end({}); }

    // Forces the waiting lines out first; the script's 5000 ms publication period could otherwise
    // keep the latest ones back. Kind 3 is the default in Roteiro, which the session's constructor
    // reads.
    std::string published(TTratSessao& sessao) {
        sessao.p_GravaListaTty();
        return joined(pieces(3));
    }

    // Exit codes in the order they were requested; empty means no end was asked for.
    std::vector<int> ends;
};

TEST_F(SessionControlTest, AControlCarriesTheProgramsNameAndReportsProgressToTheStatusRoot) {
    FailingControls sessao(*controller);
    auto api = sessao.f_InstanciaQorvApiX("T");
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->NomeModulo, f_NomeSemExtensao(f_NomeExe()));
    EXPECT_EQ(api->VersaoModuloCliente, f_VersaoPrograma());
    EXPECT_EQ(sessao.v_NomeModulo, api->NomeModulo);
    // An assertion that stops the test, because the next statement calls the handler.
    ASSERT_TRUE(api->OnProgressMessage);
    api->OnProgressMessage(*api, "Tr=Download\nServerIP=1.2.3.4\nServerPort=1\nISN=9");
    EXPECT_TRUE(std::filesystem::exists(fms() + "Progresso/Downloads/01020304"
                                                "0001!!!9.PFT"));

    sessao.p_LiberaQorvApiX(api);
    EXPECT_EQ(api, nullptr);
    EXPECT_EQ(sessao.v_QtdErrosExcecaoLiberaQorvApiX.load(), 0);
    EXPECT_TRUE(ends.empty());
}

TEST_F(SessionControlTest, CreationFailuresAreCountedAndTooManyInARowEndTheProcess) {
    FailingControls sessao(*controller);
    sessao.fail_create = true;
    EXPECT_EQ(sessao.f_InstanciaQorvApiX("T"), nullptr);
    EXPECT_EQ(sessao.f_InstanciaQorvApiX("T"), nullptr);
    EXPECT_TRUE(ends.empty()); // two failures: not above the limit of 2
    // A success in between starts the count again.
    sessao.fail_create = false;
    auto api = sessao.f_InstanciaQorvApiX("T");
    ASSERT_NE(api, nullptr);
    // The success has cleared the two earlier failures. Had they stayed, the first failure of the
    // loop below would already be number 3.
    EXPECT_EQ(sessao.v_QtdErrosExcecaoCriaQorvApiX.load(), 0);
    sessao.p_LiberaQorvApiX(api);

    sessao.fail_create = true;
    // The count goes 1, 2, 3, and the last one alone passes the limit of 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sessao.f_InstanciaQorvApiX("T"), nullptr);
    }
    // Comparing the whole vector checks both the code and that the end was requested exactly once.
    EXPECT_EQ(ends, std::vector<int>{kSaidaFalhaControleQuorvanel});
    const std::string text = published(sessao);
    EXPECT_NE(text.find("[T] !!! Ao instanciar objeto QuorvanelApix1:sem recursos"),
              std::string::npos);
    EXPECT_NE(text.find("[T] *** Sinalizado encerramento aplicação encerrada por causa de "
                        "impossibilidade de instanciar objeto QuorvanelApix1 (em "
                        "f_InstanciaQorvApiX, Qtd:3)"),
              std::string::npos);
    // The count stood at 2 twice in this test, once before the success and once inside the loop;
    // neither may have announced an end.
    EXPECT_EQ(text.find("Qtd:2)"), std::string::npos);
}

TEST_F(SessionControlTest, ReleaseFailuresClearTheReferenceAndTooManyEndTheProcess) {
    FailingControls sessao(*controller);
    sessao.fail_release = true;
    for (int i = 1; i <= 3; ++i) {
        // Creation succeeds in each round, yet the release count keeps rising: the two counters
        // are separate, and a good creation does not reset the other one.
        auto api = sessao.f_InstanciaQorvApiX("T");
        ASSERT_NE(api, nullptr);
        sessao.p_LiberaQorvApiX(api);
        EXPECT_EQ(api, nullptr);
        EXPECT_EQ(sessao.v_QtdErrosExcecaoLiberaQorvApiX.load(), i);
        // Rounds 1 and 2 stay within the limit; round 3 exceeds it and adds the single code.
        EXPECT_EQ(ends.size(), i == 3 ? 1u : 0u);
    }
    EXPECT_NE(published(sessao).find("*** Sinalizado encerramento aplicação por causa de "
                                     "impossibilidade de liberar componente QorvApiX "
                                     "(p_LiberaQorvApiX, Qtd:3):travado"),
              std::string::npos);
}

} // namespace
} // namespace qorvex::agent::test
