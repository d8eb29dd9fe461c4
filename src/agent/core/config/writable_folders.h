#pragma once

// The folders the agent writes besides its data folder, as its configuration names them: the log
// files' folders and each task's transfer folders and after-operation destinations. The service
// unit, which sees the file system read-only, is given these through a drop-in.

#include <string>
#include <vector>

#include "agent/core/config/agent_config.h"

namespace qorvex::agent {

// The data folder first, then the other absolute folders once each, in the order found.
std::vector<std::string> writable_folders(AgentConfig& config);

} // namespace qorvex::agent
