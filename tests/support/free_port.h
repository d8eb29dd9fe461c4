#pragma once

namespace qorvex::test {

// A TCP port of 127.0.0.1 that nothing listens on right now, for a server a fixture starts.
int free_port();

} // namespace qorvex::test
