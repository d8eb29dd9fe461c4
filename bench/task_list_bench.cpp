// The configuration program's task list filled from a task folder of 2,000 tasks, each read
// through the agent's configuration engine, with the rows put into the list's model.
#include <QApplication>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "agent/core/config/agent_config.h"
#include "ui/config/task_list_frame.h"

namespace {

constexpr int kTasks = 2000;

void BM_FillTaskList(benchmark::State& state) {
    QTemporaryDir temp;
    const std::string data = temp.path().toStdString() + "/data/";
    std::filesystem::create_directories(data);
    qorvex::agent::AgentConfig config(data);
    config.p_CarregaConfiguracaoGenerica();
    qorvex::agent::t_CfgTarefaEspecifica task;
    task.v_DescricaoTarefa = "Tarefa de medida";
    task.v_ExecutarTxQuorvanel = true;
    task.v_ExecDownloadFtp = true;
    config.p_RegravaConfiguracaoEspecifica("MODELO", task);
    // Copies, not saves: a save flushes to disk, and 2,000 of them would measure the disk.
    for (int i = 0; i < kTasks - 1; ++i) {
        std::filesystem::copy_file(config.task_file("MODELO"),
                                   config.task_file("TAREFA_" + std::to_string(i)));
    }
    int view_mode = 3;
    qorvex::ui::TfrListaDeTarefasCfg frame(config, view_mode);
    for (auto _ : state) {
        frame.p_PreencheListaDeTarefas();
        benchmark::DoNotOptimize(frame.model()->rowCount());
    }
    state.counters["tasks"] = frame.model()->rowCount();
}
BENCHMARK(BM_FillTaskList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
