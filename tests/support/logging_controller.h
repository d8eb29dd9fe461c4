#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "agent/core/agent_controller.h"
#include "agent/core/logging/log_writer.h"
#include "shared/activity_settings.h"
#include "support/temp_dir.h"

namespace qorvex::test {

// The agent's controller on a fresh data folder (dir + "/data/") with its logs on, each written
// to the named file only: the error log "Erros.log", the FTP trace "TraceFtp.log", event lines;
// error lines of every kind collected for the mail. Tests change cfg and apply() it.
class LoggingController {
public:
    // journal_socket: where error and audit lines are copied as journal entries (none by
    // default, so that no test writes to the journal of the machine it runs on).
    explicit LoggingController(const std::string& journal_socket = {}) {
        activity.data_folder = dir.file("data") + "/";
        activity.run_control_file = data("RunSvAGT.ini");
        controller = std::make_unique<agent::TAgenteTratador>(
            agent::ControllerSetup{activity, {}, data("Qorvex.ini"), "qorvex", journal_socket},
            loop);
        cfg = *controller->v_CfgMonGenerico();
        cfg.v_FormaGeracaoLog = agent::kLogSoArquivo;
        cfg.v_GeraLogErros = true;
        cfg.v_ArqLogErros = data("Erros.log");
        cfg.v_GeraLogEventos = true;
        cfg.v_CfgFtp.v_GeraLogFtp = true;
        cfg.v_CfgFtp.v_ArqLogFtp = data("TraceFtp.log");
        cfg.v_EnvMailErros = true;
        cfg.v_SGeralMailErros = true;
    }

    void apply() { ASSERT_TRUE(controller->config().p_RegravaConfiguracaoGenerica(cfg)); }

    std::string data(const std::string& name) const { return activity.data_folder + name; }
    std::string outbox(const std::string& name = {}) const { return data("Email_Saida/") + name; }
    std::string staging(const std::string& name = {}) const { return outbox("Temp/") + name; }

    TempDir dir;
    agent::EventLoop loop;
    ActivitySettings activity;
    std::unique_ptr<agent::TAgenteTratador> controller;
    agent::t_CfgMonGenerico cfg;
};

} // namespace qorvex::test
