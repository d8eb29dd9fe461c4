// Session threads write their files' rows at once while the upkeep prunes and a reader pages:
// every row arrives, the pruning takes only what is past the age, and nobody waits for long.
// Also built under ThreadSanitizer.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "agent/core/logging/transfer_history.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_writer.h"
#include "support/file_text.h"
#include "support/logging_controller.h"
#include "support/run_on_threads.h"

namespace qorvex::agent {
namespace {

TEST(SessionHistoryThreads, RowsFromManyThreadsAllArriveWhileTheUpkeepPrunes) {
    test::LoggingController agent;
    agent.apply();
    const std::string db = history::history_path(agent.activity.data_folder);
    {
        history::HistoryWriter old;
        ASSERT_TRUE(old.open(db));
        history::HistoryRecord r;
        r.op = "upload";
        r.file = "/velho";
        r.time_ms = f_AgoraMs() - 400 * 86'400'000LL;
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(old.add(r));
        }
    }
    std::atomic<bool> writing{true};
    std::thread upkeep([&] {
        while (writing) {
            agent.controller->p_Manutencao();
        }
    });
    std::thread reader([&] {
        history::HistoryReader r;
        while (writing) {
            if (r.is_open() || r.open(db) == history::HistoryOpen::ok) {
                EXPECT_TRUE(r.query({.file_pattern = "/novo/*"}, 20)) << r.error();
            }
        }
    });
    test::run_on_threads(4, 40, [&](int t, int i) {
        EXPECT_TRUE(agent.controller->f_LogAuditoria(
            {{"task", "T" + std::to_string(t)},
             {"op", "upload"},
             {"file", "/novo/" + std::to_string(t) + "-" + std::to_string(i)},
             {"code", "0"}}));
    });
    writing = false;
    upkeep.join();
    reader.join();
    agent.controller->p_Manutencao();

    history::HistoryReader r;
    ASSERT_EQ(r.open(db), history::HistoryOpen::ok) << r.error();
    EXPECT_EQ(r.count({.file_pattern = "/novo/*"}), 160);
    EXPECT_EQ(r.count({.file_pattern = "/velho"}), 0);
    EXPECT_EQ(test::read_text(agent.data("Erros.log")).find("Histórico"), std::string::npos);
}

} // namespace
} // namespace qorvex::agent
