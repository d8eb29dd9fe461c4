#pragma once

// Which thread each session kind's timer starts: the kind's own TThreadTratSessao subclass once
// the kind exists, otherwise an activation that does nothing.

#include <atomic>
#include <memory>

#include "agent/core/event_loop.h"
#include "agent/core/session_thread.h"

namespace qorvex::agent {

class TAgenteTratador;

std::unique_ptr<SessionThread> f_CriaThreadSessao(TAgenteTratador& controller, int v_IndTh,
                                                  std::atomic<bool>& alive, EventLoop& main_loop,
                                                  SessionThread::TerminationHandler on_terminate);

} // namespace qorvex::agent
