#include "platform/terminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace qorvex::platform {

void terminal_bell() {
    // O_NOCTTY: never acquire a controlling terminal by opening one; O_NONBLOCK: a stopped
    // terminal must not hold the caller.
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    [[maybe_unused]] const ssize_t written = write(fd, "\a", 1);
    close(fd);
}

} // namespace qorvex::platform
