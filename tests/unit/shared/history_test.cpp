/*
 * Checks the transfer history, an SQLite file that a writer adds rows to and prunes while separate
 * readers query it. The fixture keeps a writer open on a new file for the whole test, and readers
 * are opened beside it on the same path. The HistoryFile tests set up the file themselves, because
 * they are about its layout, its permissions, planted files or a full disk. Times are milliseconds
 * since 1970 in UTC, and queries return the newest rows first.
 */
#include <chrono>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "shared/file_mask.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_writer.h"
#include "support/file_text.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using history::HistoryFilter;
using history::HistoryOpen;
using history::HistoryReader;
using history::HistoryRecord;
using history::HistoryWriter;
using test::TempDir;

constexpr std::int64_t kDay = 86'400'000;
// Passed to prune as the present time, so ages do not depend on the clock of the machine.
constexpr std::int64_t kNow = 1'767'225'600'000; // 2026-01-01 00:00 UTC

// Builds a record with the fields most tests need; the others keep their defaults. Code 0 is a
// success, while the non-zero codes used here, 5 and 31, count as errors.
HistoryRecord row(std::int64_t time_ms, std::string task, std::string kind, std::string op,
                  std::string file, int code = 0, std::int64_t size = 10) {
    HistoryRecord r;
    r.time_ms = time_ms;
    r.task = std::move(task);
    r.kind = std::move(kind);
    r.op = std::move(op);
    r.file = std::move(file);
    r.code = code;
    r.size = size;
    return r;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> files_of(const std::vector<HistoryRecord>& rows) {
    std::vector<std::string> files;
    for (const HistoryRecord& r : rows) {
        files.push_back(r.file);
    }
    return files;
}

class History : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running against a writer that did not open.
    void SetUp() override { ASSERT_TRUE(writer.open(path)) << writer.error(); }

    // Opens a new reader on the fixture's file. The writer must have opened first, since a reader
    // does not create the file. ASSERT cannot be used in a function that returns a value, so a
    // failed open is reported and the reader is returned all the same.
    HistoryReader reader() {
        HistoryReader r;
        EXPECT_EQ(r.open(path), HistoryOpen::ok) << r.error();
        return r;
    }

    // The order of these members matters: path is built from dir, and the writer is destroyed
    // first, while its folder still exists.
    TempDir dir;
    std::string path = history::history_path(dir.path().string());
    HistoryWriter writer;
};

TEST_F(History, FiltersPagesAndCountsNewestFirst) {
    // The third and fourth rows share a time, so their order must come from the id, the later one
    // first. "nota1.xml" is there because a mask that took "[1]" as a character class would match
    // it.
    const std::vector<HistoryRecord> rows = {
        row(kNow - 3 * kDay, "ENVIO", "TrUplEsp", "upload", "/out/pedido.xml"),
        row(kNow - 2 * kDay, "ENVIO", "TrUplEsp", "upload", "/out/nota[1].xml", 31),
        row(kNow - kDay, "BUSCA", "TrDownloadsFTP", "download", "/in/pedido.xml"),
        row(kNow - kDay, "BUSCA", "TrDownloadsFTP", "mark", "/in/nota1.xml"),
        row(kNow, "", "TrEntradAvulsas", "download", "/in/avulso/pedido.xml.bak", 5),
    };
    for (const HistoryRecord& r : rows) {
        ASSERT_TRUE(writer.add(r)) << writer.error();
    }
    HistoryReader r = reader();

    // Filter fields a row does not name keep their defaults and restrict nothing.
    struct Case {
        const char* what;
        HistoryFilter filter;
        std::vector<std::string> files;
    };
    // In the row with both time limits, "/out/nota[1].xml" lies exactly on since_ms and is found,
    // while "/in/avulso/pedido.xml.bak" lies exactly on until_ms and is not.
    const std::vector<Case> cases = {
        {"everything, newest first, same time by id",
         {},
         {"/in/avulso/pedido.xml.bak", "/in/nota1.xml", "/in/pedido.xml", "/out/nota[1].xml",
          "/out/pedido.xml"}},
        {"a name without wildcards is the whole name",
         {.file_pattern = "pedido.xml"},
         {"/in/pedido.xml", "/out/pedido.xml"}},
        {"wildcards on the name",
         {.file_pattern = "pedido*"},
         {"/in/avulso/pedido.xml.bak", "/in/pedido.xml", "/out/pedido.xml"}},
        {"a bracket is itself", {.file_pattern = "nota[1]*"}, {"/out/nota[1].xml"}},
        {"a slash matches the path",
         {.file_pattern = "/in/*"},
         {"/in/avulso/pedido.xml.bak", "/in/nota1.xml", "/in/pedido.xml"}},
        {"task and kind",
         {.task = "ENVIO", .kind = "TrUplEsp"},
         {"/out/nota[1].xml", "/out/pedido.xml"}},
        {"since inclusive, until exclusive",
         {.since_ms = kNow - 2 * kDay, .until_ms = kNow},
         {"/in/nota1.xml", "/in/pedido.xml", "/out/nota[1].xml"}},
        {"errors only", {.errors_only = true}, {"/in/avulso/pedido.xml.bak", "/out/nota[1].xml"}},
        {"nothing matches", {.task = "NONE"}, {}},
    };
    for (const Case& c : cases) {
        // An empty optional means the query failed; a query that matches nothing gives an empty
        // list, as the "NONE" row expects.
        const auto found = r.query(c.filter);
        ASSERT_TRUE(found) << c.what << ": " << r.error();
        EXPECT_EQ(files_of(*found), c.files) << c.what;
        EXPECT_EQ(r.count(c.filter), static_cast<std::int64_t>(c.files.size())) << c.what;
    }

    // A limit of 2 after skipping 1: the newest row is passed over and the next two come back.
    const auto page = r.query({}, 2, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(files_of(*page), (std::vector<std::string>{"/in/nota1.xml", "/in/pedido.xml"}));

    const auto first = r.query({.file_pattern = "nota[1].xml"});
    ASSERT_TRUE(first && first->size() == 1);
    EXPECT_EQ((*first)[0].name, "nota[1].xml");
    EXPECT_EQ((*first)[0].code, 31);
    EXPECT_EQ((*first)[0].isn, -1) << "a number the line did not have reads as -1";

    // since_ms is exactly the oldest row's time, so all five rows count. They fall into three
    // kinds, which the indexes below expect in name order.
    const auto totals = r.totals_by_kind({.since_ms = kNow - 3 * kDay});
    ASSERT_TRUE(totals);
    ASSERT_EQ(totals->size(), 3u);
    // Only uploads and downloads that succeeded are files done; a mark is not.
    EXPECT_EQ((*totals)[0].kind, "TrDownloadsFTP");
    EXPECT_EQ((*totals)[0].files, 1);
    // The mark also has a size of 10, but adds nothing to the bytes.
    EXPECT_EQ((*totals)[0].bytes, 10);
    EXPECT_EQ((*totals)[1].kind, "TrEntradAvulsas");
    EXPECT_EQ((*totals)[1].errors, 1);
    // Of the two uploads, the one with code 31 counts as an error and not as a file done.
    EXPECT_EQ((*totals)[2].files, 1);
    EXPECT_EQ((*totals)[2].errors, 1);
}

TEST_F(History, EveryFieldComesBackAsWritten) {
    // The line break and the quotes in the path show that values are stored as they are.
    HistoryRecord full = row(kNow, "T", "TrUplEsp", "upload", "/a/b c\n\"d\".txt", 31, 1234);
    full.isn = 4711;
    full.control = 9;
    full.context = "CTX";
    full.sender = "ORIGEM";
    full.recipient = "DESTINO";
    full.sha256 = std::string(64, 'a');
    full.duration_ms = 17;
    full.reason = "Arquivo não encontrado";
    full.after = "moved:/saida/";
    full.peer = "sftp://u@h:22";
    full.remote = "/r/x";
    ASSERT_TRUE(writer.add(full));
    HistoryReader r = reader();
    const auto found = r.query({});
    ASSERT_TRUE(found && found->size() == 1);
    const HistoryRecord& got = (*found)[0];
    EXPECT_GT(got.id, 0);
    // The name was never set: it is the part of the path after the last slash.
    EXPECT_EQ(got.name, "b c\n\"d\".txt");
    full.id = got.id;
    full.name = got.name;
    // Both lists must hold the same fields in the same order. A field added to the record is
    // checked only once it is added to both.
    EXPECT_EQ(std::tie(got.time_ms, got.task, got.kind, got.op, got.file, got.isn, got.control,
                       got.context, got.sender, got.recipient, got.size, got.sha256,
                       got.duration_ms, got.code, got.reason, got.after, got.peer, got.remote),
              std::tie(full.time_ms, full.task, full.kind, full.op, full.file, full.isn,
                       full.control, full.context, full.sender, full.recipient, full.size,
                       full.sha256, full.duration_ms, full.code, full.reason, full.after, full.peer,
                       full.remote));
}

// Ten rows are 100 days old, and 2000 newer ones carry 2000 bytes of reason each, about 4 MB in
// all. The first ten are thus the work of the age limit, and the rest is far over the 1 MiB size
// limit used later.
TEST_F(History, PrunesByAgeThenBySizeKeepingTheNewest) {
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(writer.add(row(kNow - 100 * kDay + i, "OLD", "TrUplEsp", "upload", "/o")));
    }
    HistoryRecord big = row(0, "NEW", "TrUplEsp", "upload", "/n");
    big.reason = std::string(2000, 'x');
    for (int i = 0; i < 2000; ++i) {
        // Times run from kNow - 2000 to kNow - 1 in the order of writing, so the time of the
        // oldest row left tells how many went.
        big.time_ms = kNow - 2000 + i;
        ASSERT_TRUE(writer.add(big));
    }
    const auto before = fs::file_size(path);

    // Out of time before the first batch: nothing done, and said so.
    const auto stopped =
        writer.prune({.max_age_days = 90, .max_bytes = 0}, kNow, std::chrono::milliseconds(0));
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(stopped.removed, 0);

    // max_bytes 0 sets no size limit: only the ten aged rows go, although the file is over 1 MiB.
    const auto aged = writer.prune({.max_age_days = 90, .max_bytes = 0}, kNow);
    EXPECT_TRUE(aged.ok);
    EXPECT_TRUE(aged.complete);
    EXPECT_EQ(aged.removed, 10);

    const std::int64_t limit = 1024 * 1024;
    // Were the history already under the limit, pruning by size would have nothing to do.
    ASSERT_GT(writer.used_bytes(), limit);
    // The aged rows are gone, so every row removed now was removed for size.
    const auto sized = writer.prune({.max_age_days = 90, .max_bytes = limit}, kNow);
    EXPECT_TRUE(sized.ok);
    EXPECT_GT(sized.removed, 0);
    EXPECT_LE(writer.used_bytes(), limit);
    // The freed pages go back to the file system once the log is copied into the file.
    HistoryReader r = reader();
    const auto newest = r.query({}, 1);
    ASSERT_TRUE(newest && newest->size() == 1);
    EXPECT_EQ((*newest)[0].time_ms, kNow - 1) << "the newest row stays";
    const auto left = r.count({});
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, 2000 - sized.removed);
    // Rows come newest first, so skipping all but one reaches the oldest. If 1500 rows had been
    // removed, its time would be kNow - 500.
    const auto oldest = r.query({}, 1, *left - 1);
    ASSERT_TRUE(oldest && oldest->size() == 1);
    EXPECT_EQ((*oldest)[0].time_ms, kNow - 2000 + sized.removed) << "the oldest went first";
    // Drops the reader's connection so that the writer's is the last one. SQLite copies its log
    // into the main file when the last connection closes, and the size below is that of the main
    // file alone.
    r = HistoryReader();
    writer.close();
    EXPECT_LT(fs::file_size(path), before);
}

// The history's file filter and the folder scans' masks are one rule: an operator who finds a
// file with a mask finds its rows with the same mask.
TEST_F(History, FileFilterMatchesAsTheFolderMasksDo) {
    // Upper and lower case, accents, names without a dot and a name with brackets, to cover the
    // places where two ways of matching could differ.
    const std::vector<std::string> names = {
        "RELATORIO.TXT",  "relatorio-jan.csv", "Relatorioz", "relatoriq.txt", "RELATÓRIO.PDF",
        "relatório.pdf",  "AÇÃO.xml",          "ação",       "leiame",        "nota[1].xml",
        "pedido.xml.bak", "Straße.txt",        "ÿ-fim",
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Folders alternate by index, and the loop that builds the expected list repeats this
        // rule; change both together.
        const std::string folder = i % 2 == 0 ? "/in/" : "/out/";
        ASSERT_TRUE(writer.add(row(kNow + static_cast<std::int64_t>(i), "T", "TrUplEsp", "upload",
                                   folder + names[i])));
    }
    HistoryReader r = reader();
    const std::vector<std::string> patterns = {
        "relatorio*",  "RELATORIO.txt", "relatório.PDF",
        "RELATÓRIO*",  "?ÇÃO.*",        "ação.*",
        "*.",          "leiame.",       "*.TXT",
        "nota[1]*",    "*.*",           "**.xml",
        "STRASSE.TXT", "straße.*",      "Ÿ*",
        "...",         "/IN/R*",        "/out/*.PDF",
    };
    for (const std::string& pattern : patterns) {
        std::vector<std::string> expected;
        // Runs backwards because later names have later times and the query returns the newest
        // first.
        for (std::size_t i = names.size(); i-- > 0;) {
            const std::string file = (i % 2 == 0 ? "/in/" : "/out/") + names[i];
            const bool whole_path = pattern.find('/') != std::string::npos;
            // The folder scans' own function decides what is expected, so the table needs no
            // answers written by hand. A mask with a slash is tried on the whole path, any other
            // on the name.
            if (matches_file_mask(whole_path ? file : names[i], pattern)) {
                expected.push_back(file);
            }
        }
        const auto found = r.query({.file_pattern = pattern});
        ASSERT_TRUE(found) << pattern << ": " << r.error();
        EXPECT_EQ(files_of(*found), expected) << pattern;
        EXPECT_EQ(r.count({.file_pattern = pattern}), static_cast<std::int64_t>(expected.size()))
            << pattern;
    }
    // The loop would also pass if both sides matched nothing. The three are "RELATORIO.TXT",
    // "relatorio-jan.csv" and "Relatorioz"; the accented names do not match a plain "o".
    EXPECT_EQ(r.count({.file_pattern = "relatorio*"}), 3) << "the table above must mean something";
}

// A history written before the folded columns: readable as it is, and brought up to date by the
// agent's writer without losing a row.
TEST(HistoryFile, AHistoryOfTheFirstLayoutIsFoldedOnOpening) {
    TempDir dir;
    const std::string path = history::history_path(dir.path().string());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Builds the old table by hand: layout version 1, without the name_upper and file_upper
    // columns read further down.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA application_id=1363694420; PRAGMA user_version=1;"
                           "CREATE TABLE history(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL,"
                           " task TEXT NOT NULL, kind TEXT NOT NULL, op TEXT NOT NULL,"
                           " file TEXT NOT NULL, name TEXT NOT NULL, isn INTEGER, control INTEGER,"
                           " context TEXT, sender TEXT, recipient TEXT, size INTEGER, sha256 TEXT,"
                           " duration_ms INTEGER, code INTEGER NOT NULL, reason TEXT,"
                           " after_op TEXT, peer TEXT, remote TEXT);"
                           "CREATE INDEX history_name ON history(name, time_ms);"
                           "INSERT INTO history(time_ms, task, kind, op, file, name, code) VALUES"
                           " (1, 'T', 'TrUplEsp', 'upload', '/in/RELATÓRIO.TXT', 'RELATÓRIO.TXT',"
                           " 0), (2, 'T', 'TrUplEsp', 'upload', '/in/outro', 'outro', 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // SQLite creates the file under the umask of the test run; a fixed mode keeps that from
    // deciding whether the reader accepts it.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);

    // Opens a new reader for each question, so it meets the layout the file has at that moment. A
    // failed count becomes -1, which no check expects.
    const auto found_by = [&path](const std::string& pattern) {
        HistoryReader r;
        EXPECT_EQ(r.open(path), HistoryOpen::ok) << r.error();
        return r.count({.file_pattern = pattern}).value_or(-1);
    };
    EXPECT_EQ(found_by("relatório*"), 1) << "before the writer brings it up to date";
    EXPECT_EQ(found_by("relatório.txt"), 1);

    HistoryWriter writer;
    // Opening is what brings the layout up to date; the row added next then goes into the new
    // columns.
    ASSERT_TRUE(writer.open(path)) << writer.error();
    ASSERT_TRUE(writer.add(row(3, "T", "TrUplEsp", "upload", "/in/relatório-2.txt")));
    writer.close();
    // The old row and the one just added, so both have folded names.
    EXPECT_EQ(found_by("RELATÓRIO*"), 2);
    EXPECT_EQ(found_by("relatório.txt"), 1);
    EXPECT_EQ(found_by("*"), 3);

    // Reads the stored columns directly, since the reader's answers were right before the change
    // too and cannot show that it took place.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name_upper, file_upper FROM history ORDER BY id", -1,
                                 &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "RELATÓRIO.TXT");
    // The name was already in upper case, so it is the "/in/" turned into "/IN/" that shows the
    // folding.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), "/IN/RELATÓRIO.TXT");
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT count(*) FROM sqlite_schema WHERE name = 'history_name'",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0) << "the case-bound index no filter uses is gone";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(History, AReaderInTheMiddleOfAQueryNeverStopsTheWriter) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.add(row(kNow + i, "T", "TrUplEsp", "upload", "/f")));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id FROM history", -1, &stmt, nullptr), SQLITE_OK);
    // The statement is left unfinished on purpose: it holds its read transaction until it has run
    // to the end or is finalized.
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW) << "a read transaction is open";

    EXPECT_TRUE(writer.add(row(kNow + 10, "T", "TrUplEsp", "upload", "/g"))) << writer.error();
    // With one day allowed, the cut falls at kNow + 10. The three rows at kNow to kNow + 2 are
    // older and go; "/g" lies exactly on the cut and stays.
    EXPECT_TRUE(writer.prune({.max_age_days = 1, .max_bytes = 0}, kNow + 10 + kDay).ok);

    // Starts at 1 for the row already fetched above.
    int seen = 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++seen;
    }
    EXPECT_EQ(seen, 3) << "the reader sees the rows of when its query began";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // A reader opened now sees the pruned history, with "/g" alone.
    EXPECT_EQ(reader().count({}), 1);
}

TEST(HistoryFile, IsTheOwnersAloneWhateverTheUmask) {
    TempDir dir;
    const std::string path = history::history_path(dir.path().string());
    // With no umask, a mode left too open by the writer would show; the usual umask could hide it.
    const mode_t old = ::umask(0);
    HistoryWriter writer;
    // Kept in a variable so that the umask is put back before a failed assertion can leave the
    // test.
    const bool opened = writer.open(path);
    ::umask(old);
    ASSERT_TRUE(opened) << writer.error();
    ASSERT_TRUE(writer.add(row(kNow, "T", "TrUplEsp", "upload", "/f")));
    // The writer is still open and has added a row, so the log and the shared-memory file exist
    // beside the database.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        ASSERT_EQ(::stat((path + suffix).c_str(), &info), 0) << suffix;
        // The mask 077 picks the group and other bits: 0600 gives 0, while 0644 would give 044.
        EXPECT_EQ(info.st_mode & 077, 0u) << suffix;
    }
}

// What another user may have put in the data folder is neither written through nor believed.
TEST(HistoryFile, RefusesPlantedFilesAndLeavesThemAlone) {
    // plant puts something at the database path before anything is opened; elsewhere is an outside
    // file for links to point at. The writer and the reader have separate expectations because
    // they do not always refuse the same things.
    struct Case {
        const char* what;
        void (*plant)(const std::string& path, const std::string& elsewhere);
        bool writer_refuses;
        HistoryOpen reader_sees;
    };
    // With a link as the log there is no database file, so the reader reports it missing. Giving a
    // file to another user needs root privileges.
    const std::vector<Case> cases = {
        {"a link as the database",
         [](const std::string& p, const std::string& e) { fs::create_symlink(e, p); }, true,
         HistoryOpen::unsafe},
        {"a link as its write-ahead log",
         [](const std::string& p, const std::string& e) { fs::create_symlink(e, p + "-wal"); },
         true, HistoryOpen::missing},
        {"a folder as the database",
         [](const std::string& p, const std::string&) { fs::create_directory(p); }, true,
         HistoryOpen::unsafe},
        {"another user's file",
         [](const std::string& p, const std::string&) {
             test::write_text(p, "");
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         },
         true, HistoryOpen::failed},
        {"a file others may write",
         [](const std::string& p, const std::string&) {
             test::write_text(p, "");
             ::chmod(p.c_str(), 0666);
         },
         false, HistoryOpen::unsafe},
        {"some other database",
         [](const std::string& p, const std::string&) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         },
         true, HistoryOpen::failed},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = history::history_path(dir.path().string());
        const std::string elsewhere = dir.file("elsewhere");
        test::write_text(elsewhere, "keep me");
        c.plant(path, elsewhere);
        HistoryWriter writer;
        // Where no refusal is expected the writer is not opened at all, so the reader meets the
        // file exactly as it was planted.
        if (c.writer_refuses) {
            EXPECT_FALSE(writer.open(path)) << c.what;
            EXPECT_FALSE(writer.error().empty()) << c.what;
            // A writer that failed to open turns rows down with a plain false.
            EXPECT_FALSE(writer.add(row(kNow, "T", "TrUplEsp", "upload", "/f"))) << c.what;
        }
        // Shows that nothing was written through a link to the outside file.
        EXPECT_EQ(test::read_text(elsewhere), "keep me") << c.what;
        HistoryReader r;
        EXPECT_EQ(r.open(path), c.reader_sees) << c.what << ": " << r.error();
        EXPECT_FALSE(r.error().empty()) << c.what;
    }
}

// A full disk refuses the rows that do not fit, keeps those written before, and takes rows again
// once there is room.
TEST(HistoryFile, AFullDiskRefusesRowsAndKeepsTheOthers) {
    TempDir dir;
    // Declared after dir, so it is destroyed first, while the folder that holds its mount point
    // still exists.
    test::SmallTmpfs disk(dir.file("disco"), 512 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const std::string path = history::history_path(disk.folder());
    HistoryWriter writer;
    ASSERT_TRUE(writer.open(path)) << writer.error();
    HistoryRecord big = row(kNow, "T", "TrUplEsp", "upload", "/f");
    big.reason = std::string(3000, 'r');
    std::int64_t written = 0;
    // These rows go in while there is room, and must still be there at the end.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(writer.add(big)) << writer.error();
        ++written;
    }
    disk.fill();
    bool refused = false;
    // A few rows may still fit in space the history already holds, so the test goes on until one
    // is refused. A thousand rows of 3000 bytes are about 3 MB, far more than the 512 KiB disk can
    // take.
    for (int i = 0; i < 1000 && !refused; ++i) {
        refused = !writer.add(big);
        written += refused ? 0 : 1;
    }
    ASSERT_TRUE(refused) << "a full disk took every row";
    // SQLite's own message for this case is "database or disk is full".
    EXPECT_NE(writer.error().find("full"), std::string::npos) << writer.error();

    disk.release();
    // The same writer goes on without being opened again.
    EXPECT_TRUE(writer.add(big)) << writer.error();
    ++written;
    HistoryReader r;
    ASSERT_EQ(r.open(path), HistoryOpen::ok) << r.error();
    // Equal counts mean that no accepted row was lost and that the refused one left nothing
    // behind.
    EXPECT_EQ(r.count({}), written);
}

TEST(HistoryFile, AReaderNeverCreatesOne) {
    TempDir dir;
    const std::string path = history::history_path(dir.path().string());
    HistoryReader r;
    // A missing history is a result of its own, apart from a failed open, and the look must not
    // leave a file behind.
    EXPECT_EQ(r.open(path), HistoryOpen::missing);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(r.query({})) << "a query on no database fails, it does not answer nothing";
}

} // namespace
} // namespace qorvex
