// The transfer history at 1,000,000 rows (about 8 months of 1.5 files every 10 minutes, or 8 days
// at 1.5 files a second): the first page a reader asks for, with the filters an operator uses, and
// one row written by the agent while the table is that large. The database is made once in
// $TMPDIR/qorvex-history-bench/ (kept between runs; delete it to make it again).

#include <filesystem>
#include <sqlite3.h>
#include <string>

#include <benchmark/benchmark.h>

#include "shared/history/history_fold.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace qorvex;

constexpr std::int64_t kRows = 1'000'000;
constexpr std::int64_t kStart = 1'767'225'600'000;
const char* const kKinds[] = {"TrUplEsp", "TrEntrad", "TrDownloadsFTP", "TrUploadsFTP"};

std::string bench_database() {
    const fs::path folder = fs::temp_directory_path() / "qorvex-history-bench";
    fs::create_directories(folder);
    return history::history_path(folder.string());
}

// One transaction for the million rows: the agent commits row by row, which would make the
// seeding take minutes and tell nothing the add benchmark does not.
const std::string& seeded() {
    static const std::string path = [] {
        const std::string db = bench_database();
        history::HistoryWriter writer;
        if (!writer.open(db)) {
            return db;
        }
        writer.close();
        sqlite3* raw = nullptr;
        sqlite3_open(db.c_str(), &raw);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(raw, "SELECT count(*) FROM history", -1, &count, nullptr);
        sqlite3_step(count);
        const std::int64_t have = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        if (have < kRows) {
            sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(raw,
                               "INSERT INTO history(time_ms, task, kind, op, file, name, isn, "
                               "control, size, duration_ms, code, after_op, name_upper, "
                               "file_upper) VALUES(?,?,?,?,?,?,?,?,?,?,?,'moved:/enviados/',?,?)",
                               -1, &insert, nullptr);
            for (std::int64_t i = have; i < kRows; ++i) {
                const std::string name = "pedido-" + std::to_string(i) + ".xml";
                const std::string task = "TAREFA" + std::to_string(i % 40);
                const std::string file = "/dados/" + task + "/saida/" + name;
                sqlite3_bind_int64(insert, 1, kStart + i * 400);
                sqlite3_bind_text(insert, 2, task.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, kKinds[i % 4], -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, i % 2 == 0 ? "upload" : "download", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, file.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 6, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 7, 1000 + i);
                sqlite3_bind_int64(insert, 8, i);
                sqlite3_bind_int64(insert, 9, 20000 + i % 5000);
                sqlite3_bind_int64(insert, 10, 40 + i % 200);
                sqlite3_bind_int64(insert, 11, i % 97 == 0 ? 31 : 0);
                sqlite3_bind_text(insert, 12, history::folded(name).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 13, history::folded(file).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(raw);
        return db;
    }();
    return path;
}

void first_page(benchmark::State& state, const history::HistoryFilter& filter) {
    history::HistoryReader reader;
    if (reader.open(seeded()) != history::HistoryOpen::ok) {
        state.SkipWithError(reader.error().c_str());
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto page = reader.query(filter, 50);
        rows = page ? page->size() : 0;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_FirstPageNoFilter(benchmark::State& state) {
    first_page(state, {});
}
BENCHMARK(BM_FirstPageNoFilter)->Unit(benchmark::kMicrosecond);

// "What happened to this file": the name as the operator knows it.
void BM_FirstPageExactName(benchmark::State& state) {
    first_page(state, {.file_pattern = "pedido-123456.xml"});
}
BENCHMARK(BM_FirstPageExactName)->Unit(benchmark::kMicrosecond);

void BM_FirstPageNamePrefix(benchmark::State& state) {
    first_page(state, {.file_pattern = "pedido-12345*"});
}
BENCHMARK(BM_FirstPageNamePrefix)->Unit(benchmark::kMicrosecond);

// A pattern that starts with a wildcard cannot use an index: the worst case, a whole scan when
// fewer rows than a page match.
void BM_FirstPageNameInside(benchmark::State& state) {
    first_page(state, {.file_pattern = "*-12345?.xml"});
}
BENCHMARK(BM_FirstPageNameInside)->Unit(benchmark::kMillisecond);

void BM_FirstPageTaskErrorsToday(benchmark::State& state) {
    first_page(
        state,
        {.task = "TAREFA7", .since_ms = kStart + (kRows - 216'000) * 400, .errors_only = true});
}
BENCHMARK(BM_FirstPageTaskErrorsToday)->Unit(benchmark::kMicrosecond);

void BM_CountByName(benchmark::State& state) {
    history::HistoryReader reader;
    reader.open(seeded());
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.count({.file_pattern = "pedido-99*"}));
    }
}
BENCHMARK(BM_CountByName)->Unit(benchmark::kMillisecond);

// The agent's cost per file: one row committed into the large table.
void BM_AddRow(benchmark::State& state) {
    history::HistoryWriter writer;
    if (!writer.open(seeded())) {
        state.SkipWithError(writer.error().c_str());
        return;
    }
    history::HistoryRecord r;
    r.task = "TAREFA1";
    r.kind = "TrUplEsp";
    r.op = "upload";
    r.size = 12345;
    std::int64_t n = 0;
    for (auto _ : state) {
        r.time_ms = kStart + kRows * 400 + ++n;
        r.file = "/dados/TAREFA1/saida/novo-" + std::to_string(n) + ".xml";
        benchmark::DoNotOptimize(writer.add(r));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
