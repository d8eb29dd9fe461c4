#pragma once

// The agent program: start-up, then the mode the command line asks for. Without arguments the
// process is the service (under systemd, or anything that runs it in the foreground); "/EXEC" or
// "/RUN" runs the same work until a stop request in the run-control file.

namespace qorvex::agent {

// main() of qorvex; returns the process exit code.
int run_agent_program(int argc, char** argv);

} // namespace qorvex::agent
