// The transfer history at 1,000,000 rows (about 8 months of 1.5 files every 10 minutes, or 8 days
// at 1.5 files a second): the first page a reader asks for, with the filters an operator uses, and
// one row written by the agent while the table is that large. The database is made once in
// $TMPDIR/qorvex-history-bench/ (kept between runs; delete it to make it again).

#include <filesystem>
#include <sqlite3.h>
#include <string>

#include <benchmark/benchmark.h>

#include "history_rows.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace qorvex;

constexpr std::int64_t kRows = bench::kHistoryRows;
constexpr std::int64_t kStart = bench::kHistoryStart;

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
            bench::add_history_rows(raw, have);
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
