#pragma once

// One agent per data folder: the service and "/EXEC" claim the folder for as long as they run, and
// a second one on the same folder is refused with a message naming the first, unless "/M" allows
// several.

#include <string>

#include "platform/instance_lock.h"

namespace qorvex::agent {

inline constexpr const char* kDataFolderLockName = "Qorvex.lck";

// Claims the data folder (created when missing) into `lock`; `mode` says how this agent runs, for
// the message a second one gets. Empty when claimed, or when the folder cannot hold a lock file
// at all (the agent then fails on its own files, with their reasons); otherwise the refusal.
std::string claim_data_folder(platform::InstanceLock& lock, const std::string& data_folder,
                              const std::string& mode);

} // namespace qorvex::agent
