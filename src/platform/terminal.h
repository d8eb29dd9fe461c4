#pragma once

namespace qorvex::platform {

// Rings the bell of the process's controlling terminal ("\a" written to /dev/tty). Does nothing
// when there is none, as for a service or a program started from a desktop menu.
void terminal_bell();

} // namespace qorvex::platform
