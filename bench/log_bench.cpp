// Log lines from several threads at once: p_Log in mode 2 (the file and its daily copy) against a
// plain append loop that writes the same two lines with std::ofstream, opened per line as a log
// is. The files live in $TMPDIR (bench/compare_log.sh points it at a fresh folder).

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "agent/core/logging/log_writer.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"

namespace {

namespace fs = std::filesystem;
using namespace qorvex;

constexpr int kThreads = 4;

std::string bench_file(const std::string& name) {
    return (fs::temp_directory_path() / "qorvex-log-bench" / name).string();
}

// About the size of an error line of a transfer.
std::string message(int thread, long n) {
    return "[T" + std::to_string(thread) + "] Erro ao receber arquivo REMESSA_" +
           std::to_string(n) + ".TXT: 550 arquivo indisponivel no servidor";
}

void BM_LogMode2(benchmark::State& state) {
    const std::string log = bench_file("Erros.log");
    long n = 0;
    for (auto _ : state) {
        agent::p_Log(log, message(state.thread_index(), ++n), agent::kLogAmbos);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogMode2)->Threads(kThreads)->UseRealTime();

// The floor: the same two lines (file and daily copy) with their date, each appended by opening
// the file, writing and closing, without the folder checks, the size limit or the fallback.
void BM_PlainAppendTwoFiles(benchmark::State& state) {
    const std::string log = bench_file("Plano.log");
    const std::string daily = agent::daily_log_file(log, now());
    long n = 0;
    for (auto _ : state) {
        const std::string line = format_date_time(now(), kFormatoDataHora) + " : " +
                                 message(state.thread_index(), ++n) + "\r\n";
        for (const std::string* file : {&daily, &log}) {
            std::ofstream out(*file, std::ios::app | std::ios::binary);
            out << line;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainAppendTwoFiles)->Threads(kThreads)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A fresh folder, with the daily folder of the plain loop made beforehand (p_Log makes its
    // own): the threads of a benchmark start together, so no thread sets up for the others.
    fs::remove_all(bench_file(""));
    fs::create_directories(
        fs::path(agent::daily_log_file(bench_file("Plano.log"), now())).parent_path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(bench_file(""));
    return 0;
}
