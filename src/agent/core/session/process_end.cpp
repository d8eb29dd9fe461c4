/*
 * Ends the process through a replaceable function, or through std::_Exit when none is set.
 */
#include "agent/core/session/process_end.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace qorvex::agent {
namespace {

std::mutex g_mutex;
std::function<void(int)> g_end; // guarded by g_mutex

} // namespace

void p_EncerraProcesso(int code) {
    std::function<void(int)> end;
    {
        // Copied under the lock but called outside it, so the replacement may itself call
        // set_process_end.
        std::lock_guard lock(g_mutex);
        end = g_end;
    }
    if (end) {
        end(code);
        return;
    }
    std::_Exit(code);
}

void set_process_end(std::function<void(int)> end) {
    std::lock_guard lock(g_mutex);
    g_end = std::move(end);
}

} // namespace qorvex::agent
