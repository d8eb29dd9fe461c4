#include "agent/core/session/session_kinds.h"

#include <array>
#include <utility>

#include "agent/core/config/general_types.h"
#include "agent/sessions/command_files.h"
#include "agent/sessions/ftp_downloads.h"
#include "agent/sessions/ftp_uploads.h"
#include "agent/sessions/generic_uploads.h"
#include "agent/sessions/loose_downloads.h"
#include "agent/sessions/loose_uploads.h"
#include "agent/sessions/network_downloads.h"
#include "agent/sessions/network_uploads.h"

namespace qorvex::agent {
namespace {

using ThreadMaker = std::unique_ptr<SessionThread> (*)(TAgenteTratador&, int, std::atomic<bool>&,
                                                       EventLoop&,
                                                       SessionThread::TerminationHandler);

// The thread class of a kind, as an entry of the table below.
template <typename Thread>
std::unique_ptr<SessionThread> make(TAgenteTratador& controller, int v_IndTh,
                                    std::atomic<bool>& alive, EventLoop& main_loop,
                                    SessionThread::TerminationHandler on_terminate) {
    return std::make_unique<Thread>(controller, v_IndTh, alive, main_loop, std::move(on_terminate));
}

// By kind: 0 network downloads, 1 network uploads, 2 generic uploads, 3 command files, 4 loose
// downloads, 5 loose uploads, 6 FTP downloads, 7 FTP uploads. A kind's entry becomes
// &make<its thread class> when the kind is added.
constexpr std::array<ThreadMaker, kSessionKinds> kThreadsDosTipos = {
    &make<TThreadAtivarEntradas>,
    &make<TThreadAtivarUploadsEsp>,
    &make<TThreadAtivarUploadsGen>,
    &make<TThreadAtivarComandos>,
    &make<TThreadAtivarEntradasAvulsas>,
    &make<TThreadAtivarUploadsAvulsos>,
    &make<TThreadAtivarDownloadsFTP>,
    &make<TThreadAtivarUploadsFTP>};

} // namespace

std::unique_ptr<SessionThread> f_CriaThreadSessao(TAgenteTratador& controller, int v_IndTh,
                                                  std::atomic<bool>& alive, EventLoop& main_loop,
                                                  SessionThread::TerminationHandler on_terminate) {
    if (v_IndTh >= 0 && v_IndTh < kSessionKinds) {
        if (const ThreadMaker maker = kThreadsDosTipos[static_cast<std::size_t>(v_IndTh)]) {
            return maker(controller, v_IndTh, alive, main_loop, std::move(on_terminate));
        }
    }
    return std::make_unique<ActivationThread>(v_IndTh, alive, main_loop, std::move(on_terminate),
                                              ActivationThread::Body{});
}

} // namespace qorvex::agent
