#pragma once

namespace qorvex {

// Process-wide "the application is terminating" flag. The agent's controller sets it when the
// process is asked to stop; long waits, such as f_ExecutaEEspera, read it to end what they started
// instead of holding the stop up. Safe from any thread.
bool application_terminating();
void set_application_terminating(bool terminating);

} // namespace qorvex
