// "qorvex history" on a history the test writes: the filters reach the query, the output is a
// table or JSON Lines that a name cannot break, and each fault has its exit status and message.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/history_command.h"
#include "shared/history/history_writer.h"
#include "shared/utf8.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;

// What one run leaves behind. The two streams stay apart so that a test can demand that a refused
// command writes nothing to standard output.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the command in this process with string streams in place of the console. The word "history"
// goes in front because run_history_command gets the command's own name as its first word. The
// list is taken by value, so the insertion leaves the caller's words alone.
Outcome history(std::vector<std::string> words) {
    words.insert(words.begin(), "history");
    std::ostringstream out;
    std::ostringstream err;
    const int code = run_history_command(words, out, err);
    return {code, out.str(), err.str()};
}

// Splits on line feeds. A final line feed adds no empty entry and empty text gives an empty list,
// so the size can stand for the number of lines printed: 0 when nothing was found.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Gives each test a fresh folder with three records one second apart: two uploads under /saida,
// the second failed, then a download under /entrada. The expected counts and the newest-first
// order in the tests rest on these three.
class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override {
        history::HistoryWriter writer;
        ASSERT_TRUE(writer.open(history::history_path(data)));
        history::HistoryRecord r;
        // In milliseconds: 2026-01-05 00:00:00 UTC. The next two records fall at 00:00:01 and
        // 00:00:02, which the --since case below relies on.
        r.time_ms = 1'767'571'200'000;
        r.task = "ENVIO";
        r.kind = "TrUplEsp";
        r.op = "upload";
        r.file = "/saida/pedido.xml";
        r.isn = 4711;
        r.size = 99;
        ASSERT_TRUE(writer.add(r));
        r.time_ms += 1000;
        // This name holds a line feed and a byte that is not valid UTF-8. The hex escape ends at
        // the dot, which is no hex digit.
        r.file = "/saida/a\nb \xff.xml";
        r.code = 31;
        r.reason = "destino desconhecido";
        ASSERT_TRUE(writer.add(r));
        r.time_ms += 1000;
        r.kind = "TrDownloadsFTP";
        r.task = "BUSCA";
        r.op = "download";
        r.file = "/entrada/pedido.xml";
        // The same record object is reused, so fields not assigned again carry over: isn and size
        // stay as they were, and so does the reason of the failed upload. Only the code tells this
        // record from an error, so --errors has to go by the code to find a single row.
        r.code = 0;
        r.peer = "sftp://u@h:22";
        ASSERT_TRUE(writer.add(r));
    }

    // Must stay declared before data, whose initialiser reads its path; members are built in order
    // of declaration.
    test::TempDir dir;
    std::string data = dir.path().string() + "/";
};

// The filter has no folder in it, yet matches pedido.xml in both /saida and /entrada. Three lines
// are the heading and two rows, the later download first.
TEST_F(HistoryCommand, ATableWithOneRowPerFileNewestFirst) {
    const Outcome run = history({"--file", "pedido.xml", data});
    ASSERT_EQ(run.code, kHistoryFound) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_TRUE(lines[0].starts_with("Data/hora")) << run.out;
    EXPECT_NE(lines[1].find("/entrada/pedido.xml"), std::string::npos);
    EXPECT_NE(lines[1].find("peer=sftp://u@h:22"), std::string::npos);
    EXPECT_NE(lines[2].find("/saida/pedido.xml"), std::string::npos);
    // The columns line up: the file starts at the same place on the screen in every row.
    const auto column = [](const std::string& line, const std::string& what) {
        // Counts characters and not bytes, so an accented letter to the left does not shift the
        // result. If the text is absent, find gives npos and the length of the whole line comes
        // back.
        return utf8_length(line.substr(0, line.find(what)));
    };
    EXPECT_EQ(column(lines[0], "Arquivo"), column(lines[2], "/saida/pedido.xml"));
    EXPECT_EQ(column(lines[1], "/entrada"), column(lines[2], "/saida"));
}

TEST_F(HistoryCommand, ANameWithALineBreakOrStrayBytesKeepsItsRowWhole) {
    const Outcome table = history({"--errors", data});
    ASSERT_EQ(table.code, kHistoryFound) << table.err;
    const auto lines = lines_of(table.out);
    ASSERT_EQ(lines.size(), 2u) << table.out;
    // The raw string spells out the quotes and backslashes expected on the screen: the line feed
    // shows as \x0a and the stray byte as \xff. A line feed let through would have made three
    // lines above, not two.
    EXPECT_NE(lines[1].find(R"("/saida/a\x0ab \xff.xml")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(R"(reason="destino desconhecido")"), std::string::npos) << lines[1];

    const Outcome json = history({"--json", "--errors", data});
    ASSERT_EQ(json.code, kHistoryFound) << json.err;
    const auto rows = lines_of(json.out);
    ASSERT_EQ(rows.size(), 1u) << json.out;
    const auto row = nlohmann::json::parse(rows[0]);
    // The lookup with at throws when a key is missing, so control has to be present and null
    // although no record sets it. The file value keeps the same quoted and escaped form as in the
    // table.
    EXPECT_EQ(row.at("code"), 31);
    EXPECT_EQ(row.at("isn"), 4711);
    EXPECT_TRUE(row.at("control").is_null());
    EXPECT_EQ(row.at("time_ms"), 1'767'571'201'000);
    EXPECT_EQ(row.at("file"), R"("/saida/a\x0ab \xff.xml")");
}

TEST_F(HistoryCommand, FiltersAndLimitsReachTheQuery) {
    struct Case {
        std::vector<std::string> words;
        int code;
        std::size_t rows;
    };
    // JSON output has no heading, so lines equal rows. A limit of 0 means no limit, and the kind
    // matches in any letter case. The --since case drops the record at 00:00:00 and keeps the one
    // at exactly 00:00:01, provided the words are read as UTC. The "today" case finds nothing as
    // long as the machine's date is later than the records' date.
    const std::vector<Case> cases = {
        {{"--json"}, kHistoryFound, 3},
        {{"--json", "--limit", "2"}, kHistoryFound, 2},
        {{"--json", "--limit=0"}, kHistoryFound, 3},
        {{"--json", "--task", "BUSCA"}, kHistoryFound, 1},
        {{"--json", "--kind", "trupLesp"}, kHistoryFound, 2},
        {{"--json", "--file", "/saida/*"}, kHistoryFound, 2},
        {{"--json", "--since", "2026-01-05 00:00:01", "--until", "2100-01-01"}, kHistoryFound, 2},
        {{"--json", "--task", "NENHUMA"}, kHistoryNothingFound, 0},
        {{"--json", "--since", "today"}, kHistoryNothingFound, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        words.push_back(data);
        const Outcome run = history(words);
        EXPECT_EQ(run.code, c.code) << c.words.back() << "\n" << run.err;
        EXPECT_EQ(lines_of(run.out).size(), c.rows) << c.words.back();
    }
    // The table tells how many records matched as well as how many it shows.
    const Outcome more = history({"--limit", "1", data});
    EXPECT_NE(more.out.find("1 de 3 registros"), std::string::npos) << more.out;
}

// All rows of a long history come out, the first thousand sizing the columns for the rest, so
// the command never holds the whole history in memory.
TEST_F(HistoryCommand, ALongOutputKeepsItsColumnsAndEveryRow) {
    {
        // Adds to the history SetUp wrote, in a block of its own so that the writer is gone before
        // the command reads.
        history::HistoryWriter writer;
        ASSERT_TRUE(writer.open(history::history_path(data)));
        history::HistoryRecord r;
        r.kind = "TrUplEsp";
        r.op = "upload";
        for (int i = 0; i < 1200; ++i) {
            r.time_ms = 1'700'000'000'000 - i;
            r.file = i == 1100 ? "/muito/" + std::string(200, 'x') : "/f/" + std::to_string(i);
            ASSERT_TRUE(writer.add(r));
        }
    }
    const Outcome all = history({"--limit", "0", data});
    ASSERT_EQ(all.code, kHistoryFound) << all.err;
    const auto lines = lines_of(all.out);
    ASSERT_EQ(lines.size(), 1u + 1203u);
    const auto at = [](const std::string& line, const std::string& what) {
        return utf8_length(line.substr(0, line.find(what)));
    };
    EXPECT_EQ(at(lines[0], "Arquivo"), at(lines[1], "/entrada/"));
    EXPECT_EQ(at(lines[0], "Arquivo"), at(lines[1203], "/f/"));
    EXPECT_NE(all.out.find("/muito/" + std::string(200, 'x')), std::string::npos);
    // These records have no reason or peer, so the line feed must follow the name directly, with
    // no padding.
    EXPECT_NE(all.out.find("/f/0\n"), std::string::npos);
    EXPECT_NE(all.out.find("/f/1199\n"), std::string::npos);
}

TEST_F(HistoryCommand, EachFaultHasItsExitStatusAndSaysWhat) {
    const std::string db = history::history_path(data);
    test::TempDir other;
    const std::string empty = other.path().string() + "/";
    test::TempDir broken_dir;
    const std::string broken = broken_dir.path().string() + "/";
    // A file in the right place with the wrong content, to tell an unreadable history from one
    // that does not exist yet.
    test::write_text(history::history_path(broken), "not a database at all, just text");
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string message;
    };
    // Most argument faults name the folder with a good history, so the status can only come from
    // the words. An interval that ends before it starts is a bad argument, not an empty result,
    // and a second folder counts as an unknown argument.
    const std::vector<Case> cases = {
        {{"--kind", "TrNada", data}, kHistoryBadArguments, "tipo de sessão desconhecido"},
        {{"--since", "ontem à noite", data}, kHistoryBadArguments, "momento não reconhecido"},
        {{"--since", "today", "--until", "yesterday", data}, kHistoryBadArguments, "--until"},
        {{"--limit", "-1", data}, kHistoryBadArguments, "--limit"},
        {{"--limit", "dez", data}, kHistoryBadArguments, "--limit"},
        {{"--file", "", data}, kHistoryBadArguments, "--file vazio"},
        {{"--task"}, kHistoryBadArguments, "--task sem valor"},
        {{"--json=sim", data}, kHistoryBadArguments, "não leva valor"},
        {{"--bogus", data}, kHistoryBadArguments, "argumento não reconhecido: --bogus"},
        {{data, data}, kHistoryBadArguments, "argumento não reconhecido"},
        {{data + "nao-existe/"}, kHistoryCannotRead, "pasta de dados não encontrada"},
        {{empty}, kHistoryCannotRead, "no history yet"},
        {{broken}, kHistoryCannotRead, "not a transfer history"},
    };
    for (const Case& c : cases) {
        const Outcome run = history(c.words);
        EXPECT_EQ(run.code, c.code) << c.words.front() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.words.front() << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.words.front();
    }
    // Comes after the table of cases because a history its group may write to is refused from here
    // on, and those cases share this folder.
    fs::permissions(db, fs::perms::group_write, fs::perm_options::add);
    const Outcome open_to_others = history({data});
    EXPECT_EQ(open_to_others.code, kHistoryCannotRead);
    EXPECT_NE(open_to_others.err.find("written by other users"), std::string::npos);

    const Outcome help = history({"--help"});
    EXPECT_EQ(help.code, kHistoryFound);
    EXPECT_TRUE(help.out.starts_with("usage: qorvex history")) << help.out;
}

} // namespace
} // namespace qorvex::agent
