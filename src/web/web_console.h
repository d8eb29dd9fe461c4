#pragma once

// The console's HTTP interface (docs/web-console.md): pages, logon and sessions, the agents'
// states, event lines, the live stream, service actions and the metrics.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/logon_throttle.h"
#include "shared/history/history_reader.h"
#include "shared/service_control.h"
#include "web/accounts.h"
#include "web/agent_view.h"
#include "web/web_config.h"
#include "web/web_server.h"
#include "web/web_sessions.h"

namespace qorvex::web {

class WebConsole final : public WebHandler {
public:
    WebConsole(WebConfig config, ServiceControl& services);

    WebResponse handle(const WebRequest& request) override;
    bool is_stream(const WebRequest& request) override;
    void stream(const WebRequest& request, server::Channel& channel,
                const std::atomic<bool>& stopping,
                const std::function<bool()>& client_gone) override;

private:
    struct Caller {
        WebSession session;
        Role role = Role::viewer;
    };
    // The logged-on caller, or the refusal to answer with.
    std::optional<Caller> caller(const WebRequest& request, WebResponse& refusal);
    bool csrf_ok(const WebRequest& request, const WebSession& session) const;

    WebResponse page(const std::string& path) const;
    WebResponse logon(const WebRequest& request);
    WebResponse logoff(const WebRequest& request);
    WebResponse session_answer(const WebSession& session, Role role) const;
    WebResponse agents();
    WebResponse events(const WebRequest& request);
    WebResponse service(const WebRequest& request);
    WebResponse metrics() const;
    WebResponse history_page(const WebRequest& request) const;
    void history_csv(const WebRequest& request, server::Channel& channel) const;
    // The reader of the folder the query names and its filter, or the refusal; `empty` when the
    // agent has kept no history there yet.
    std::optional<WebResponse> open_history(const WebRequest& request,
                                            history::HistoryReader& reader,
                                            history::HistoryFilter& filter, bool& empty) const;

    // The configured folder an "agent" parameter names.
    const WebFolder* folder_of(const std::string& value, int& index) const;

    WebConfig config_;
    ServiceControl& services_;
    AccountStore accounts_;
    WebSessions sessions_;
    server::LocalLogonThrottle throttle_;
    ServiceCache service_cache_;
    KindMemory kind_memory_;
    std::mutex action_mutex_;
    std::atomic<int> streams_{0};
};

// An error answer: the status and {"erro": message}.
WebResponse error_response(int status, const std::string& message);
WebResponse json_response(const Json& body, int status = 200);

} // namespace qorvex::web
