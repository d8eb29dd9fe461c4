// "qorvex history" on the data folders of two real agents moving files through a real
// quorvaneld: one command on each side finds what happened to a file, and an agent killed while
// it writes its rows leaves a history that opens, answers and goes on growing after the restart.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_agents.h"
#include "platform/process.h"
#include "server_fixture.h"
#include "shared/history/history_reader.h"
#include "support/eventually.h"
#include "support/file_text.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The options are placed before the data folder, which is the last word of the command line. Each
// element is passed as its own word, so an option and its value may come as two elements
// ("--file", name) or joined in one ("--file=" + name).
platform::CapturedRun history_of(const std::string& data, std::vector<std::string> options) {
    std::vector<std::string> words = {std::string(QORVEX_BIN_DIR) + "/qorvex", "history"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(data);
    return platform::run_capture(words, seconds(60), 1 << 20);
}

// Expects one complete JSON document per output line and gives an empty list for empty output. A
// line that isn't JSON makes parse throw, so callers assert the exit status first to get the
// command's own output as the failure message.
std::vector<nlohmann::json> json_rows(const platform::CapturedRun& run) {
    std::vector<nlohmann::json> rows;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(nlohmann::json::parse(line));
    }
    return rows;
}

// Counts through the reader library, not the command, while the agent may still be running. A
// history that can't be opened yet and a count that fails both give 0, so the function can be
// polled from before the agent has created its database.
std::int64_t rows_for(const std::string& data, const std::string& pattern) {
    history::HistoryReader reader;
    if (reader.open(history::history_path(data)) != history::HistoryOpen::ok) {
        return 0;
    }
    return reader.count({.file_pattern = pattern}).value_or(0);
}

// Returns "ok" for a sound database, otherwise the first problem SQLite reports or the text of its
// error. Opening read-only means that a missing database is reported and not created empty, which
// would pass the check.
std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        // A failed prepare leaves stmt null; stepping it then doesn't give SQLITE_ROW and the
        // error text is taken instead. The column text belongs to the statement, so it is copied
        // into result before the finalize below.
        result = sqlite3_step(stmt) == SQLITE_ROW
                     ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                     : sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    // Also runs after a failed open, because SQLite usually hands back a handle then too, and it
    // has to be released.
    sqlite3_close(db);
    return result;
}

// The content is written outside the watched folder and then renamed into it, so a running sender
// can't pick up a half-written file. outbox() already ends with a slash, folder() doesn't.
void place(DemoAgents& demo, const std::string& name, const std::string& content) {
    write_file(demo.folder() + "/" + name, content);
    fs::rename(demo.folder() + "/" + name, demo.outbox() + name);
}

TEST(History, OneCommandOnEachSideFindsWhatHappenedToAFile) {
    DemoAgents demo;
    const std::string sender = demo.folder() + "/envia/data/";
    const std::string receiver = demo.folder() + "/recebe/data/";
    const std::string name = "historico-" + std::to_string(std::random_device{}()) + ".xml";
    place(demo, name, random_content(120000, 3));
    demo.start_sender();
    demo.start_receiver();
    // Either side may write its row first, so both are awaited before the agents are stopped.
    ASSERT_TRUE(eventually(
        [&] { return rows_for(sender, name) > 0 && rows_for(receiver, name) > 0; }, seconds(90)))
        << read_text(demo.sender_log());
    EXPECT_TRUE(demo.stop_sender());
    EXPECT_TRUE(demo.stop_receiver());

    const auto sent_run = history_of(sender, {"--file", name, "--json"});
    ASSERT_EQ(sent_run.status.code, 0) << sent_run.output;
    const auto sent = json_rows(sent_run);
    ASSERT_EQ(sent.size(), 1u) << sent_run.output;
    EXPECT_EQ(sent[0].at("op"), "upload");
    EXPECT_EQ(sent[0].at("code"), 0);
    EXPECT_EQ(sent[0].at("file"), demo.outbox() + name);
    EXPECT_EQ(sent[0].at("size"), 120000);
    EXPECT_GT(sent[0].at("isn").get<std::int64_t>(), 0);

    const auto received_run = history_of(receiver, {"--file=" + name, "--json", "--since=1h"});
    ASSERT_EQ(received_run.status.code, 0) << received_run.output;
    const auto received = json_rows(received_run);
    ASSERT_EQ(received.size(), 1u) << received_run.output;
    EXPECT_EQ(received[0].at("op"), "download");
    EXPECT_EQ(received[0].at("isn"), sent[0].at("isn")) << "the same transfer on both sides";
    EXPECT_EQ(received[0].at("sha256"), sent[0].at("sha256"));
    EXPECT_EQ(received[0].at("file"), demo.inbox() + name);

    const auto table = history_of(sender, {"--file", name});
    ASSERT_EQ(table.status.code, 0) << table.output;
    EXPECT_TRUE(table.output.starts_with("Data/hora")) << table.output;
    EXPECT_NE(table.output.find(demo.outbox() + name), std::string::npos) << table.output;

    // The only row for this name is a success, so the error filter leaves nothing: exit code 1
    // with no output at all.
    const auto none = history_of(sender, {"--file", name, "--errors"});
    EXPECT_EQ(none.status.code, 1) << none.output;
    EXPECT_EQ(none.output, "");
}

// The rows are committed one by one; a kill between or inside them loses at most the row being
// written, never the database.
TEST(History, AnAgentKilledWhileWritingLeavesAReadableHistory) {
    DemoAgents demo(0, 4);
    const std::string sender = demo.folder() + "/envia/data/";
    constexpr int kFiles = 60;
    const std::string stem = "morte-" + std::to_string(std::random_device{}()) + "-";
    for (int i = 0; i < kFiles; ++i) {
        place(demo, stem + std::to_string(i) + ".txt", random_content(2000, i));
    }
    for (int kill = 0; kill < 2; ++kill) {
        // Counted while no agent runs. Each round waits for more rows than this, so the kill comes
        // when the agent has begun adding rows in this round.
        const std::int64_t before = rows_for(sender, stem + "*");
        demo.start_sender();
        ASSERT_TRUE(eventually([&] { return rows_for(sender, stem + "*") > before; }, seconds(90)))
            << read_text(demo.sender_log());
        // SIGKILL can't be caught, so the agent gets no chance to close its database. The wait
        // that follows makes sure the process is gone before the file is checked and the next
        // agent started.
        ASSERT_EQ(::kill(demo.sender().pid(), SIGKILL), 0);
        ASSERT_TRUE(demo.sender().wait_for(seconds(10)));

        EXPECT_EQ(integrity(history::history_path(sender)), "ok") << "after kill " << kill;
        const auto run = history_of(sender, {"--file", stem + "*", "--limit", "0", "--json"});
        ASSERT_EQ(run.status.code, 0) << run.output;
        // Only the rows from before this round are required here; those added during it are
        // checked by file at the end.
        EXPECT_GE(static_cast<std::int64_t>(json_rows(run).size()), before);
    }
    demo.start_sender();
    // Each file that left the folder has its row, however often the agent was killed.
    ASSERT_TRUE(eventually([&] { return fs::is_empty(demo.outbox()); }, seconds(120)))
        << read_text(demo.sender_log());
    EXPECT_TRUE(demo.stop_sender());
    const auto run = history_of(sender, {"--file", stem + "*", "--limit", "0", "--json"});
    ASSERT_EQ(run.status.code, 0) << run.output;
    // A set, since a file may have more than one successful row after a restart. What must match
    // is the number of different paths: 60 files, 60 entries.
    std::set<std::string> uploaded;
    for (const nlohmann::json& row : json_rows(run)) {
        if (row.at("op") == "upload" && row.at("code") == 0) {
            uploaded.insert(row.at("file").get<std::string>());
        }
    }
    EXPECT_EQ(uploaded.size(), static_cast<std::size_t>(kFiles));
}

} // namespace
} // namespace qorvex::test
