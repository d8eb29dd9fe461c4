#pragma once

// Starting other programs, waiting and beeping: the "Programs and processes" routines.
//
// A command line is cut into words as a shell would read its quotes and backslashes, but no shell
// ever runs it and nothing in it is expanded; the first word is the program (looked up on PATH
// when it has no "/"). Callers that fill values into a command take the word-list forms, so a
// value can never add arguments. The show command of the callers is accepted and ignored: a
// Linux program has no start-up window state to pass on.

#include <string>
#include <vector>

namespace qorvex {

// Starts the program and waits for it, polling every 100 ms and pumping messages; as
// f_ExecutaEEspera.
int f_Executa(const std::string& command_line, int show_command);

// Starts the program and waits until it ends. Every `poll_ms` (at least 1) the process's message
// pump runs, unless `no_pump`; when the application is terminating the program is ended (SIGTERM,
// then SIGKILL after a short grace). Returns 0 when the program ended or was ended, else the errno
// of the start (EINVAL for an empty command line or unbalanced quotes). A normal end rings the
// terminal bell (p_Bipe), as the routine always did.
int f_ExecutaEEspera(const std::string& command_line, int show_command, int poll_ms, bool no_pump);
int f_ExecutaEEspera(const std::vector<std::string>& words, int show_command, int poll_ms,
                     bool no_pump, const std::string& working_folder = {});

// Results of f_ExecutaAntigo, the numbers of the legacy program-start call: above 31 means
// started; the small numbers say why not.
inline constexpr int kLegacyStarted = 33;
inline constexpr int kLegacyOutOfResources = 0;
inline constexpr int kLegacyFileNotFound = 2; // no such program, or an empty command line
inline constexpr int kLegacyPathNotFound = 3; // a folder on the program's path is missing
inline constexpr int kLegacyBadFormat = 11;   // not a program that can be started

// Starts the program without waiting; it runs on by itself and is reaped when it ends.
int f_ExecutaAntigo(const std::string& command_line, int show_command);
int f_ExecutaAntigo(const std::vector<std::string>& words, int show_command);

// Waits `milliseconds`, sleeping `step_ms` at a time and pumping messages in between.
void p_Espera(int milliseconds, int step_ms = 1);

// Rings the controlling terminal's bell; silent without a terminal (services, desktop starts).
void p_Bipe();

} // namespace qorvex
