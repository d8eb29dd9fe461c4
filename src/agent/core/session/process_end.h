#pragma once

// Ending the whole process at once, for the failures the agent cannot recover from inside itself
// (the service manager and the watchdog start it again). Tests replace the ending to observe it.

#include <functional>

namespace qorvex::agent {

// Exit status of an agent ended because the network-service control could not be created or
// freed again and again.
inline constexpr int kSaidaFalhaControleQuorvanel = 1;

// Ends the process with the code, without running destructors or waiting for threads. Returns
// only when a test has replaced the ending.
void p_EncerraProcesso(int code);

// Replaces the ending (an empty function puts back the real one).
void set_process_end(std::function<void(int)> end);

} // namespace qorvex::agent
