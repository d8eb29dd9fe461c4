// Each audit line of the agent is also a row of the transfer history; a history that cannot be
// written never costs the line or the transfer, and is reported once.

#include <chrono>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "agent/core/logging/transfer_history.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_writer.h"
#include "support/audit_lines.h"
#include "support/file_text.h"
#include "support/logging_controller.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;

// Reads through a new reader on each call, so a test sees what reached the database and not what
// the agent's writer holds. A failed query becomes an empty list, which then fails the caller's
// size check instead of stopping here.
std::vector<history::HistoryRecord> rows_of(const std::string& data_folder) {
    history::HistoryReader reader;
    // EXPECT and not ASSERT: the ASSERT macros leave with a bare return, which a function that
    // returns rows cannot compile.
    EXPECT_EQ(reader.open(history::history_path(data_folder)), history::HistoryOpen::ok)
        << reader.error();
    return reader.query({}).value_or(std::vector<history::HistoryRecord>{});
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The tests use it to tell one report from a report per failure.
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(TransferHistory, AnAuditLineBecomesARowWithTheSameFields) {
    test::LoggingController agent;
    agent.apply();
    // Taken before the first line is logged, so it is a lower bound for the row's own time.
    const std::int64_t before = f_AgoraMs();
    // "size" is given twice, 5 and then 7; the row has room for one, and the later value must win.
    // The blanks in the paths check that a value is not cut at a space.
    ASSERT_TRUE(agent.controller->f_LogAuditoria({{"task", "BUSCA"},
                                                  {"kind", "TrDownloadsFTP"},
                                                  {"op", "download"},
                                                  {"file", "/in/a b.txt"},
                                                  {"protocol", "sftp"},
                                                  {"server", "127.0.0.1"},
                                                  {"port", "2222"},
                                                  {"user", "u"},
                                                  {"size", "5"},
                                                  {"remote", "/r/a b.txt"},
                                                  {"size", "7"},
                                                  {"duration_ms", "12"},
                                                  {"code", "31"},
                                                  {"reason", "falhou"},
                                                  {"after", "server:kept"}}));
    // Carries no size, server or duration, so its row shows what a field holds when the line does
    // not name it.
    ASSERT_TRUE(agent.controller->f_LogAuditoria({{"task", "ENVIO"},
                                                  {"kind", "TrUplEsp"},
                                                  {"op", "upload"},
                                                  {"file", "/out/x"},
                                                  {"isn", "4711"},
                                                  {"control", "3"},
                                                  {"context", "CTX"},
                                                  {"sender", "A"},
                                                  {"recipient", "B"},
                                                  {"sha256", "ab"},
                                                  {"code", "0"}}));
    const auto rows = rows_of(agent.activity.data_folder);
    ASSERT_EQ(rows.size(), 2u);
    // The query returns the line logged last first: the upload is row 0 and the download, logged
    // before it, row 1.
    const history::HistoryRecord& up = rows[0];
    EXPECT_EQ(up.task, "ENVIO");
    EXPECT_EQ(up.isn, 4711);
    EXPECT_EQ(up.control, 3);
    EXPECT_EQ(up.context + up.sender + up.recipient + up.sha256, "CTXABab");
    EXPECT_EQ(up.code, 0);
    // A missing size is -1, which keeps it apart from a transfer of zero bytes.
    EXPECT_EQ(up.size, -1);
    EXPECT_EQ(up.peer, "");
    const history::HistoryRecord& down = rows[1];
    EXPECT_GE(down.time_ms, before);
    // The name is the last part of the "file" path, here "/in/a b.txt".
    EXPECT_EQ(down.name, "a b.txt");
    // Put together from four fields of the line: protocol, user, server and port.
    EXPECT_EQ(down.peer, "sftp://u@127.0.0.1:2222");
    EXPECT_EQ(down.remote, "/r/a b.txt");
    EXPECT_EQ(down.size, 7) << "the bytes moved, given last";
    EXPECT_EQ(down.duration_ms, 12);
    EXPECT_EQ(down.code, 31);
    EXPECT_EQ(down.reason, "falhou");
    EXPECT_EQ(down.after, "server:kept");
}

TEST(TransferHistory, AHistoryThatCannotBeWrittenIsReportedOnceAndTheLinesGoOn) {
    test::LoggingController agent;
    agent.apply();
    const std::string db = history::history_path(agent.activity.data_folder);
    const std::string elsewhere = agent.dir.file("elsewhere");
    test::write_text(elsewhere, "keep");
    // With a link in the place of the database, each attempt to write the history fails, while the
    // audit log beside it stays writable.
    fs::create_symlink(elsewhere, db);
    // Three failures in a row, as a single one could not show that the report is not repeated.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(agent.controller->f_LogAuditoria({{"op", "upload"}, {"code", "0"}}));
    }
    EXPECT_EQ(test::audit_records(test::read_text(agent.data("Auditoria.log")), " : ").size(), 3u);
    // The link's target is untouched, so the history was refused before anything was written
    // through the link.
    EXPECT_EQ(test::read_text(elsewhere), "keep");
    const std::string errors = test::read_text(agent.data("Erros.log"));
    EXPECT_EQ(count_of(errors, "não gravado"), 1u) << errors;
    EXPECT_NE(errors.find("symbolic link"), std::string::npos) << errors;

    // Removes the link and not its target, which frees the name for a real database. The next line
    // must then succeed without the agent being set up again.
    fs::remove(db);
    EXPECT_TRUE(agent.controller->f_LogAuditoria({{"op", "upload"}, {"code", "0"}}));
    // One row, not four: the three lines logged during the failure are not added afterwards.
    EXPECT_EQ(rows_of(agent.activity.data_folder).size(), 1u);
    EXPECT_EQ(count_of(test::read_text(agent.data("Erros.log")), "gravado novamente"), 1u);
}

TEST(TransferHistory, TheUpkeepKeepsTheConfiguredDays) {
    test::LoggingController agent;
    agent.cfg.v_HistoricoDiasMaximo = 2;
    agent.apply();
    {
        // The inner block destroys this writer before the upkeep starts, so the two do not hold
        // the database at the same time.
        history::HistoryWriter old;
        ASSERT_TRUE(old.open(history::history_path(agent.activity.data_folder)));
        history::HistoryRecord r;
        r.op = "upload";
        r.file = "/old";
        // 86'400'000 ms is one day: with a limit of two days, the row three days old must go and
        // the row one day old must stay. Both keep a full day's distance from the limit, so the
        // time the test takes cannot change the result.
        r.time_ms = f_AgoraMs() - 3 * 86'400'000LL;
        ASSERT_TRUE(old.add(r));
        r.file = "/recent";
        r.time_ms = f_AgoraMs() - 86'400'000LL;
        ASSERT_TRUE(old.add(r));
    }
    agent.controller->p_Manutencao();
    const auto rows = rows_of(agent.activity.data_folder);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, "/recent");
}

// Limits from the general file as large as it lets one write them are no limits, not a
// wrapped-around figure that empties the history.
TEST(TransferHistory, LimitsPastWhatCanBeCountedKeepEverything) {
    test::LoggingController agent;
    // The largest 64-bit value no longer fits once days are turned into milliseconds or megabytes
    // into bytes. A wrapped product could be negative or small, and then everything would count as
    // too old or too large.
    agent.cfg.v_HistoricoDiasMaximo = std::numeric_limits<std::int64_t>::max();
    agent.cfg.v_HistoricoTamanhoMaximoMB = std::numeric_limits<std::int64_t>::max();
    agent.cfg.v_LogsAfastadosDiasMaximo = std::numeric_limits<std::int64_t>::max();
    agent.cfg.v_LogsAfastadosTamanhoMaximoMB = std::numeric_limits<std::int64_t>::max();
    agent.apply();
    ASSERT_TRUE(agent.controller->f_LogAuditoria({{"op", "upload"}, {"code", "0"}}));
    const std::string aside = agent.data("Auditoria.log.#GB#20000101_000000");
    test::write_text(aside, "x");
    // The file time is set back 9000 days, more than 24 years, to agree with the old date in the
    // name. Whichever of the two the upkeep goes by, a limit that wrapped around would remove the
    // file.
    fs::last_write_time(aside, fs::file_time_type::clock::now() - std::chrono::hours(24 * 9000));

    agent.controller->p_Manutencao();

    EXPECT_EQ(rows_of(agent.activity.data_folder).size(), 1u);
    EXPECT_TRUE(fs::exists(aside));
}

} // namespace
} // namespace qorvex::agent
