/*
 * Starts the configuration program found in the agent's own folder, passes the arguments on and
 * blocks until it ends, turning the outcome into an exit code.
 */
#include "agent/core/config_launcher.h"

#include <iostream>

#include "agent/core/agent_identity.h"
#include "platform/process.h"
#include "shared/files.h"
#include "shared/message_pump.h"
#include "shared/system_info.h"

namespace qorvex::agent {

int run_configuration(const std::vector<std::string>& arguments) {
    const std::string program = f_PastaExe() + kConfigProgramName;
    if (!f_ArquivoExiste(program)) {
        std::cerr << "Programa de configuração não encontrado: " << program << "\n";
        return 2;
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    platform::ChildProcess child;
    if (const int error = platform::start_process(words, {}, child); error != 0) {
        std::cerr << "Erro ao executar " << program << ": " << f_MensagemErroSistema(error) << "\n";
        return 2;
    }
    // Pumping messages here keeps the handlers behind the message pump running while this call
    // blocks.
    const platform::WaitOutcome outcome =
        platform::wait_process(child, std::chrono::milliseconds(100), [] { pump_messages(); }, {});
    // A child ended by a signal counts as 1, whatever its code field holds.
    return outcome.status.signaled ? 1 : outcome.status.code;
}

} // namespace qorvex::agent
