#pragma once

#include <string>
#include <vector>

namespace qorvex::platform {

// Full path of the running program (/proc/self/exe, so symbolic links are resolved); empty when
// the system does not tell.
std::string program_path();

// Folder of program_path(), without a trailing "/".
std::string program_folder();

// Keeps main's arguments for arguments(). Called once at start-up, before other threads run.
void record_arguments(int argc, const char* const* argv);

// The process's arguments without the program name: those recorded at start-up, or, when
// nothing was recorded, the ones the kernel keeps for the process.
std::vector<std::string> arguments();

// The suite's version as four numbers joined by ".", compiled in from the project version.
std::string program_version();

// The marker that precedes the version text inside every program file of the suite.
inline constexpr const char* kVersionStampPrefix = "QRVX-FILE-VERSION:";

} // namespace qorvex::platform
