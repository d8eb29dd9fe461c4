// INI keys and log lines: what one write, one read and one appended line cost.
// The files live in $TMPDIR (bench/compare_ini.sh points it at the folder it compares in).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "shared/files.h"
#include "shared/ini.h"

namespace {

namespace fs = std::filesystem;
using namespace qorvex;

constexpr int kKeys = 200;

std::string bench_file(const std::string& name) {
    return (fs::temp_directory_path() / ("qorvex-bench-" + name)).string();
}

// A configuration-like file: 200 keys over 10 sections, CR LF line ends.
std::string make_ini(const std::string& name) {
    const std::string path = bench_file(name);
    fs::remove(path);
    ini_update(path, [](IniDocument& doc) {
        for (int k = 0; k < kKeys; ++k) {
            doc.set("Secao" + std::to_string(k % 10), "Chave" + std::to_string(k),
                    "valor de configuração " + std::to_string(k));
        }
    });
    return path;
}

void BM_IniWriteKey(benchmark::State& state) {
    const std::string path = make_ini("write.ini");
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f_GravaIni(path, "Secao5", "Chave105", std::to_string(++n)));
    }
    fs::remove(path);
}
BENCHMARK(BM_IniWriteKey);

void BM_IniReadKey(benchmark::State& state) {
    const std::string path = make_ini("read.ini");
    for (auto _ : state) {
        benchmark::DoNotOptimize(f_LerIni(path, "Secao5", "Chave105", ""));
    }
    fs::remove(path);
}
BENCHMARK(BM_IniReadKey);

// The batch forms a configuration load and save use: all 200 keys per iteration.
void BM_IniSnapshotRead200(benchmark::State& state) {
    const std::string path = make_ini("snapshot.ini");
    for (auto _ : state) {
        const IniDocument doc = ini_snapshot(path);
        for (int k = 0; k < kKeys; ++k) {
            benchmark::DoNotOptimize(
                doc.read("Secao" + std::to_string(k % 10), "Chave" + std::to_string(k), ""));
        }
    }
    fs::remove(path);
}
BENCHMARK(BM_IniSnapshotRead200);

void BM_IniUpdate200(benchmark::State& state) {
    const std::string path = make_ini("update.ini");
    int n = 0;
    for (auto _ : state) {
        ++n;
        ini_update(path, [n](IniDocument& doc) {
            for (int k = 0; k < kKeys; ++k) {
                doc.set("Secao" + std::to_string(k % 10), "Chave" + std::to_string(k),
                        std::to_string(n));
            }
        });
    }
    fs::remove(path);
}
BENCHMARK(BM_IniUpdate200);

const std::string kLine(100, 'x');

void BM_GravaLinha(benchmark::State& state) {
    const std::string path = bench_file("append.log");
    fs::remove(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f_GravaLinha(path, kLine));
    }
    fs::remove(path);
}
BENCHMARK(BM_GravaLinha);

// The plain way to append a line, opened and closed per line as a log writer must when other
// processes rotate or read the file in between.
void BM_OfstreamAppendLine(benchmark::State& state) {
    const std::string path = bench_file("ofstream.log");
    fs::remove(path);
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << kLine << "\r\n";
    }
    fs::remove(path);
}
BENCHMARK(BM_OfstreamAppendLine);

} // namespace

BENCHMARK_MAIN();
