// Built only with -DQORVEX_TSAN=ON (the whole tree under ThreadSanitizer): session threads read
// the general record while other threads reload and save it.

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

// Derives fields of several kinds from one tag and number, so a mixture of two saves can be
// recognised. The long user name is meant to exceed a string's internal buffer, so that copying it
// allocates memory.
t_CfgMonGenerico generation(const t_CfgMonGenerico& base, const std::string& tag, int n) {
    t_CfgMonGenerico rec = base;
    rec.v_ContextoQuorvanelLogon = tag;
    rec.v_UsuarioQuorvanelLogon = tag + "-usuario-com-texto-longo-para-alocar";
    rec.v_ArqLogErros = "/logs/" + tag + ".log";
    rec.v_CfgFtp.v_ServidorFTP = tag + ".exemplo";
    rec.v_TempoDormeConsulta.fill(n);
    rec.v_Ativar.fill(n % 2 == 0);
    rec.v_JanelasAtivacao[6][6][23].v_Intervalo = n;
    return rec;
}

// A record is whole when every field carries the same generation.
bool whole(const t_CfgMonGenerico& rec) {
    // One string and one number identify the generation, and the other fields must follow from
    // them. For "B4" and 4 the server is B4.exemplo and v_Ativar is true.
    const std::string& tag = rec.v_ContextoQuorvanelLogon;
    const int n = static_cast<int>(rec.v_TempoDormeConsulta[7]);
    return rec.v_UsuarioQuorvanelLogon == tag + "-usuario-com-texto-longo-para-alocar" &&
           rec.v_ArqLogErros == "/logs/" + tag + ".log" &&
           rec.v_CfgFtp.v_ServidorFTP == tag + ".exemplo" && rec.v_TempoDormeConsulta[0] == n &&
           rec.v_Ativar[3] == (n % 2 == 0) && rec.v_JanelasAtivacao[6][6][23].v_Intervalo == n;
}

TEST(ConfigSnapshot, ReadersNeverSeeAHalfLoadedRecord) {
    qorvex::test::TempDir dir;
    AgentConfig cfg(dir.path().string() + "/");
    const t_CfgMonGenerico base = *cfg.v_CfgMonGenerico();
    // A generated record must be in place before the readers start, because whole() would reject
    // the defaults.
    ASSERT_TRUE(cfg.p_RegravaConfiguracaoGenerica(generation(base, "A", 1)));

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // One snapshot is held for the entire check. Asking again for each field could mix
                // two valid generations.
                const auto rec = cfg.v_CfgMonGenerico();
                if (!whole(*rec)) {
                    ++torn;
                }
                ++reads;
            }
        });
    }
    // Reloads from disk while the main thread saves, so a half-written file would also show up as
    // a torn record.
    std::thread reloader([&] {
        while (!stop.load()) {
            EXPECT_EQ(cfg.p_CarregaConfiguracaoGenerica(), "");
        }
    });
    // Even numbers get a B tag and odd ones an A tag; the last save is A11.
    for (int n = 2; n < 12; ++n) {
        ASSERT_TRUE(cfg.p_RegravaConfiguracaoGenerica(
            generation(base, n % 2 == 0 ? "B" + std::to_string(n) : "A" + std::to_string(n), n)));
    }
    stop = true;
    reloader.join();
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    // No reload that overlapped the last save may leave an older generation in place.
    EXPECT_EQ(cfg.v_CfgMonGenerico()->v_TempoDormeConsulta[0], 11);
}

} // namespace
} // namespace qorvex::agent
