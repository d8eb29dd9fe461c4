// Orbel's session window over a session of 100,000 event lines in 200 published pieces: the first
// load (both modes) and a refresh that finds nothing new. Driven by compare_session_window.sh,
// which also writes the pieces for the tools it compares with ("write <folder>").
#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "ui/orbel/led.h"
#include "ui/orbel/session_window.h"

namespace {

// 200 pieces of 500 lines make the 100,000 lines that the "lines" counter reports.
constexpr int kPieces = 200;
constexpr int kLinesPerPiece = 500;
constexpr int kTasks = 20;

// Lines as the agent writes them: mostly task events, some session-wide, some progress.
void write_pieces(const std::string& folder) {
    std::filesystem::create_directories(folder);
    int n = 0;
    for (int p = 1; p <= kPieces; ++p) {
        std::ofstream out(folder + "/" + std::to_string(p) + ".tty", std::ios::binary);
        char line[200];
        for (int i = 0; i < kLinesPerPiece; ++i, ++n) {
            const int task = n % kTasks;
            const int second = n % 60;
            // Of every 100 lines, two are session-wide (n ending in 00 or 50), one is progress
            // (01) and 97 are file events. The session-wide test comes first, though the two never
            // match the same line.
            if (n % 50 == 0) {
                std::snprintf(line, sizeof line,
                              "08/01/2024 10:20:%02d : [] ============ Reativando processamento "
                              "%d ============\r\n",
                              second, n);
            } else if (n % 100 == 1) {
                std::snprintf(line, sizeof line,
                              "08/01/2024 10:20:%02d : [TAREFA_%02d] %d%%<<progresso>>\r\n", second,
                              task, n % 100);
            } else {
                std::snprintf(line, sizeof line,
                              "08/01/2024 10:20:%02d : [TAREFA_%02d] Arquivo recebido "
                              "NF%06d.xml (%d bytes) de 10.0.0.%d\r\n",
                              second, task, n, 1000 + n, task);
            }
            out << line;
        }
    }
}

// Set in main before the benchmarks run, since a benchmark function receives nothing but its
// State.
std::string g_folder;

// A main window with one docked session window. The window pointer is not deleted here: main is
// its parent and destroys it with itself.
struct Host {
    QMainWindow main;
    qorvex::ui::TfrmMsgTratador* window;
    qorvex::ui::TLed led{QStringLiteral("TrComand")};

    explicit Host(bool aggregated) {
        window = new qorvex::ui::TfrmMsgTratador(QStringLiteral("TrComand"), &main);
        main.addDockWidget(Qt::TopDockWidgetArea, window);
        window->p_DefineAgregado(aggregated);
        main.resize(900, 600);
        main.show();
    }
    void refresh() {
        window->p_AtualizaSessao(2, led, QString::fromStdString(g_folder + "/Status.ini"),
                                 QString::fromStdString(g_folder));
    }
};

// Measures building and showing the window as well as its first refresh. The host is on the heap
// so that it can be destroyed while the timer is paused.
void BM_LoadSession(benchmark::State& state) {
    for (auto _ : state) {
        auto host = std::make_unique<Host>(state.range(0) != 0);
        host->refresh();
        // The window goes with its rows outside the measured time.
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = kPieces * kLinesPerPiece;
}
BENCHMARK(BM_LoadSession)
    ->ArgName("aggregated")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_RefreshNothingNew(benchmark::State& state) {
    Host host(state.range(0) != 0);
    // This first refresh loads all the lines before timing starts. The folder does not change
    // afterwards, so the refreshes in the loop find nothing to add.
    host.refresh();
    for (auto _ : state) {
        host.refresh();
    }
}
BENCHMARK(BM_RefreshNothingNew)
    ->ArgName("aggregated")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Handled before QApplication is built, so the pieces can be written without a display.
    if (argc == 3 && std::string(argv[1]) == "write") {
        write_pieces(argv[2]);
        return 0;
    }
    // Qt reads this variable when QApplication is constructed, so it must be set before that. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Deletes its folder when main returns, so it has to outlive the benchmarks that read
    // generated pieces from it. Pieces in a given SESSION_FOLDER are left in place.
    QTemporaryDir temp;
    g_folder = qEnvironmentVariable("SESSION_FOLDER").toStdString();
    if (g_folder.empty()) {
        g_folder = temp.path().toStdString() + "/TrComand.tty";
        write_pieces(g_folder);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
