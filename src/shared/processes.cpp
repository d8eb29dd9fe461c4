/*
 * Starts programs through the platform layer, either waiting for them or leaving them detached,
 * and provides a timed wait that keeps messages flowing. The command-line overloads only split the
 * text and pass the words to the word-list overloads, which do the work. Two result conventions
 * live side by side: the waiting forms return 0 for success, whereas in the legacy form 0 is a
 * failure.
 */
#include "shared/processes.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "shared/app_terminating.h"
#include "shared/message_pump.h"

namespace qorvex {
namespace {

// Folds the errno of a start into the few legacy numbers. Errors without a case of their own, such
// as ENOMEM or EAGAIN, count as lack of resources.
int legacy_result(int error) {
    switch (error) {
    case 0:
        return kLegacyStarted;
    case ENOENT:
    case EINVAL:
        return kLegacyFileNotFound;
    case ENOTDIR:
        return kLegacyPathNotFound;
    case EACCES:
    case ENOEXEC:
    case EISDIR:
        return kLegacyBadFormat;
    default:
        return kLegacyOutOfResources;
    }
}

} // namespace

int f_Executa(const std::string& command_line, int show_command) {
    return f_ExecutaEEspera(command_line, show_command, 100, false);
}

int f_ExecutaEEspera(const std::string& command_line, int show_command, int poll_ms, bool no_pump) {
    const platform::SplitCommandLine split = platform::split_command_line(command_line);
    if (!split.ok) {
        return EINVAL;
    }
    return f_ExecutaEEspera(split.words, show_command, poll_ms, no_pump);
}

int f_ExecutaEEspera(const std::vector<std::string>& words, int /*show_command*/, int poll_ms,
                     bool no_pump, const std::string& working_folder) {
    platform::ChildProcess child;
    const int error = platform::start_process(words, working_folder, child);
    if (error != 0) {
        return error;
    }
    // With no_pump the function object is empty, so nothing is dispatched on this thread during
    // the wait.
    const auto pump = no_pump ? std::function<void()>() : std::function<void()>(pump_messages);
    const platform::WaitOutcome outcome = platform::wait_process(
        child, std::chrono::milliseconds(poll_ms), pump, application_terminating);
    // A child ended because the application is terminating gets no bell. The child's own exit code
    // is not reported: both outcomes return 0.
    if (!outcome.stopped) {
        p_Bipe();
    }
    return 0;
}

int f_ExecutaAntigo(const std::string& command_line, int show_command) {
    const platform::SplitCommandLine split = platform::split_command_line(command_line);
    if (!split.ok) {
        return kLegacyFileNotFound;
    }
    return f_ExecutaAntigo(split.words, show_command);
}

int f_ExecutaAntigo(const std::vector<std::string>& words, int /*show_command*/) {
    return legacy_result(platform::start_detached(words, {}));
}

void p_Espera(int milliseconds, int step_ms) {
    using clock = std::chrono::steady_clock;
    // A monotonic clock of 64 bits does not wrap, so the end is simply start + wait.
    const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
    // A step of 0 or less would make the loop spin without sleeping.
    const auto step = std::chrono::milliseconds(step_ms < 1 ? 1 : step_ms);
    for (auto now = clock::now(); now < end; now = clock::now()) {
        // The last sleep is shortened to the time left: 25 ms in steps of 10 sleeps about 10, 10
        // and 5. Time spent in the hook counts towards the wait, because the clock is read again
        // after it.
        std::this_thread::sleep_for(end - now < step ? end - now : clock::duration(step));
        pump_messages();
    }
}

void p_Bipe() {
    platform::terminal_bell();
}

} // namespace qorvex
