#pragma once

// The real qorvex program on a data folder of the test's own, logged on to a quorvaneld as one
// user: a copy of the program with a "Quorvanel.ini" beside it, a general configuration where only
// the kinds the test names run (every hour open, checked every second) and one-file logs.

#include <filesystem>
#include <initializer_list>
#include <string>

#include "agent/core/config/general_types.h"
#include "agent/core/config/task_types.h"
#include "platform/process.h"

namespace qorvex::agent::test {

class ServiceAgent {
public:
    // folder: where the program and its data folder go; client_config: the control's
    // configuration file for user (password "senha-" + user, context ACME).
    ServiceAgent(const std::filesystem::path& folder, const std::string& client_config,
                 const std::string& user, std::initializer_list<int> kinds);
    ~ServiceAgent();
    ServiceAgent(const ServiceAgent&) = delete;
    ServiceAgent& operator=(const ServiceAgent&) = delete;

    const std::filesystem::path& data() const { return data_; }
    std::string events(int kind) const;
    std::string errors() const;
    bool add_task(const std::string& key, const t_CfgTarefaEspecifica& task);

    // Starts the program ("/EXEC"); false when it cannot.
    bool start();
    platform::ChildProcess& child() { return child_; }

private:
    std::string program_;
    std::filesystem::path data_;
    platform::ChildProcess child_;
};

} // namespace qorvex::agent::test
