/*
 * Builds a private installation on disk, then runs the program from it as a child process. The
 * constructor writes everything the program reads at its start: the ini file that leads it to the
 * data folder, and the general configuration saved there. start() therefore comes after
 * construction, and tests follow the work through the log files, whose names the constructor sets
 * and events() and errors() read back.
 */
#include "service_agent.h"

#include <chrono>
#include <system_error>

#include "agent/core/config/agent_config.h"
#include "server_fixture.h"
#include "shared/ini.h"

namespace qorvex::agent::test {

namespace fs = std::filesystem;

ServiceAgent::ServiceAgent(const fs::path& folder, const std::string& client_config,
                           const std::string& user, std::initializer_list<int> kinds) {
    fs::create_directories(folder / "bin");
    program_ = (folder / "bin" / "qorvex").string();
    std::error_code ec;
    // A hard link costs no copying but cannot cross file systems, hence the copy as a second way.
    fs::create_hard_link(fs::path(QORVEX_BIN_DIR) / "qorvex", program_, ec);
    if (ec) {
        fs::copy_file(fs::path(QORVEX_BIN_DIR) / "qorvex", program_, ec);
    }
    data_ = folder / "data";
    fs::create_directories(data_);
    f_GravaIni((folder / "bin" / "Quorvanel.ini").string(), "Paths", "Data", data_.string());

    AgentConfig config(data_.string() + "/");
    // A changed copy of the loaded configuration, so fields not set below keep their values;
    // nothing reaches the disk until it is saved at the end.
    t_CfgMonGenerico cfg = *config.v_CfgMonGenerico();
    cfg.v_Ativar.fill(false);
    for (int kind : kinds) {
        const auto k = static_cast<std::size_t>(kind);
        cfg.v_Ativar[k] = true;
        for (auto& dia : cfg.v_JanelasAtivacao[k]) {
            for (auto& hora : dia) {
                hora = {true, 0, 59, 0};
            }
        }
        cfg.v_TempoDormeConsulta[k] = 1000;
        cfg.v_ArqRelat[k] = (data_ / ("Eventos" + std::to_string(kind) + ".log")).string();
    }
    cfg.v_QtdMaxSimult.fill(1);
    // With no settle time, files a test has just written can be sent at once.
    cfg.v_SegundosArquivoEstavel = 0;
    cfg.v_TarefasParalelo.fill(1);
    cfg.v_GeraLogErros = true;
    cfg.v_GeraLogEventos = true;
    cfg.v_FormaGeracaoLog = 1; // one file per log, not one per day
    cfg.v_ArqLogErros = (data_ / "Erros.log").string();
    cfg.v_NomeCfgQuorvanel = client_config;
    cfg.v_ContextoQuorvanelLogon = "ACME";
    cfg.v_UsuarioQuorvanelLogon = user;
    cfg.v_SenhaQuorvanelLogon = "senha-" + user;
    config.p_RegravaConfiguracaoGenerica(cfg);
}

ServiceAgent::~ServiceAgent() {
    if (child_.running()) {
        child_.terminate(std::chrono::seconds(10));
    }
}

std::string ServiceAgent::events(int kind) const {
    return qorvex::test::read_file((data_ / ("Eventos" + std::to_string(kind) + ".log")).string());
}

std::string ServiceAgent::errors() const {
    return qorvex::test::read_file((data_ / "Erros.log").string());
}

bool ServiceAgent::add_task(const std::string& key, const t_CfgTarefaEspecifica& task) {
    // Opens the configuration afresh from the data folder, independently of the running program.
    AgentConfig config(data_.string() + "/");
    return config.p_RegravaConfiguracaoEspecifica(key, task);
}

bool ServiceAgent::start() {
    // Drops the handle of an earlier run, so the program can be started again after it has ended.
    child_ = platform::ChildProcess{};
    return platform::start_process({program_, "/EXEC"}, {}, child_) == 0;
}

} // namespace qorvex::agent::test
