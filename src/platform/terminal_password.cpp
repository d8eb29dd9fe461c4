/*
 * Reads one line from a stream, hiding the typing only when that stream is std::cin on a terminal
 * whose settings could be saved.
 */
#include "platform/terminal_password.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace qorvex::platform {

bool stdin_is_terminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool read_secret_line(std::istream& in, const std::string& prompt, std::string& out) {
    termios saved{};
    const bool terminal =
        &in == &std::cin && stdin_is_terminal() && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::cerr << prompt << std::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool got = static_cast<bool>(std::getline(in, out));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed either, so the prompt's line is ended here.
        std::cerr << "\n";
    }
    // Input with CRLF line ends leaves a carriage return after getline: "abc\r" becomes "abc".
    if (got && !out.empty() && out.back() == '\r') {
        out.pop_back();
    }
    return got;
}

} // namespace qorvex::platform
