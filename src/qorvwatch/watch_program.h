#pragma once

// The service monitor program: start-up, then each argument in turn. Without any argument the
// process is the service, which only the service manager starts; "/EXEC" runs the same
// monitoring in the foreground until a stop signal.

namespace qorvex::qorvwatch {

// main() of qorvwatch; returns the process exit code.
int run_watch_program(int argc, char** argv);

} // namespace qorvex::qorvwatch
