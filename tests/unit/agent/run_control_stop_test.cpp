/*
 * Checks how stop requests are read from the run-control ini file and how they are voided. A
 * request is a Finalizar key set to SIM, and its section decides whom it stops: one instance, all
 * instances or the service. Each case writes its entries to a new file and passes the current time
 * in, so the results don't depend on the real clock.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/run_control_stop.h"
#include "shared/ini.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

struct Entry {
    std::string section, key, value;
};

TEST(RunControlStop, FindsTheThreeRequests) {
    // With this time, 994999 is 5001 ms old and counts, while 995000 is exactly 5000 ms old and
    // does not. 2000000 lies ahead; a plain unsigned subtraction would wrap to a huge age, yet the
    // answer must be none.
    constexpr std::uint64_t kNow = 1'000'000;
    struct Case {
        std::vector<Entry> entries;
        int instance;
        StopRequest expected;
    };
    const std::vector<Case> cases = {
        {{}, 0, StopRequest::none},
        {{{"Executar", "Finalizar", "SIM"}}, 3, StopRequest::all_instances},
        {{{"Executar", "Finalizar", "sim"}}, 0, StopRequest::all_instances},
        {{{"Executar3", "Finalizar", "SIM"}}, 3, StopRequest::this_instance},
        {{{"Executar3", "Finalizar", "SIM"}}, 2, StopRequest::none},
        {{{"Executar", "Finalizar", "NÃO"}}, 0, StopRequest::none},
        // The service request needs an "EncerrarEm" more than 5000 ms in the past.
        {{{"Servico", "Finalizar", "SIM"}}, 0, StopRequest::none},
        {{{"Servico", "Finalizar", "SIM"}, {"Servico", "EncerrarEm", "994999"}},
         0,
         StopRequest::service},
        {{{"Servico", "Finalizar", "SIM"}, {"Servico", "EncerrarEm", "995000"}},
         0,
         StopRequest::none},
        {{{"Servico", "Finalizar", "SIM"}, {"Servico", "EncerrarEm", "2000000"}},
         0,
         StopRequest::none},
        {{{"Servico", "Finalizar", "SIM"}, {"Servico", "EncerrarEm", "ontem"}},
         0,
         StopRequest::none},
        {{{"Servico", "Finalizar", "NÃO"}, {"Servico", "EncerrarEm", "1"}}, 0, StopRequest::none},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A new folder per case keeps one case's entries from answering the next.
        test::TempDir dir;
        const std::string file = dir.file("RunSvAGT.ini");
        for (const Entry& e : cases[i].entries) {
            ASSERT_TRUE(f_GravaIni(file, e.section, e.key, e.value));
        }
        EXPECT_EQ(find_stop_request(file, cases[i].instance, kNow), cases[i].expected)
            << "case " << i;
    }
}

TEST(RunControlStop, ClearingVoidsStaleRequests) {
    test::TempDir dir;
    const std::string file = dir.file("RunSvAGT.ini");
    for (const char* section : {"Servico", "Executar", "Executar3", "Executar4"}) {
        f_GravaIni(file, section, "Finalizar", "SIM");
    }
    clear_stop_requests(file, true, 3);
    EXPECT_EQ(f_LerIni(file, "Servico", "Finalizar", ""), "NÃO");
    EXPECT_EQ(f_LerIni(file, "Executar", "Finalizar", ""), "NÃO");
    EXPECT_EQ(f_LerIni(file, "Executar3", "Finalizar", ""), "NÃO");
    // Another instance's request has to survive: only the shared section, the service section and
    // that of instance 3 are voided.
    EXPECT_EQ(f_LerIni(file, "Executar4", "Finalizar", ""), "SIM");
}

} // namespace
} // namespace qorvex::agent
