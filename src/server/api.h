#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "server/content_store.h"
#include "server/http_exchange.h"
#include "server/log.h"
#include "server/logon_throttle.h"
#include "server/metadata_store.h"
#include "server/recent_logons.h"
#include "server/session_store.h"

namespace qorvex::server {

// The service's operations over HTTP (docs/quorvanel-protocol.md). One instance serves every
// connection; each call handles one request.
class Api {
public:
    Api(MetadataStore& meta, ContentStore& content, SessionStore& sessions,
        LogonThrottle& throttle);

    void handle(const HttpRequest& request, BodyReader& body, ResponseWriter& response,
                const std::string& peer);

private:
    struct Call {
        const HttpRequest& request;
        BodyReader& body;
        ResponseWriter& response;
        const std::string& peer;
        Session session;
        // The client waits for "100 Continue" before it sends the body.
        bool awaiting_continue = false;
        // What the request's audit line says: a file operation sets op, the rest as it learns
        // it; code stays -1 until the request is answered.
        struct Audit {
            std::string op;
            std::int64_t isn = 0;
            std::int64_t control = 0;
            std::string name;
            std::string origin;
            std::string destination;
            std::int64_t size = -1;
            std::string sha256;
            int code = -1;
            std::string reason;
        } audit;
    };
    // The audit line of a file operation once answered (log.h).
    static void log_call_audit(const Call& call, std::chrono::steady_clock::time_point start);
    static void audit_file(Call& call, const StoredFile& file);

    void dispatch(Call& call);
    void logon(Call& call);
    void query(Call& call);
    void download(Call& call, std::int64_t isn);
    void mark_received(Call& call, std::int64_t isn);
    void remove(Call& call, std::int64_t isn);
    void upload(Call& call);
    void user(Call& call, const std::string& login);
    void templates(Call& call);
    void one_template(Call& call, const std::string& code);
    void protocol(Call& call);

    // Looks a file up for the caller: 0 with file set, or 5, 148, 161, 162.
    int reachable_file(const Call& call, std::int64_t isn, StoredFile& file);
    // A file the caller sent, for its removal: 0 with file set, or 148.
    int withdrawable_file(const Call& call, std::int64_t isn, StoredFile& file);
    // Reads a JSON body of at most 1 MiB: 0, or 66 when malformed.
    int json_body(Call& call, quorvanel::Json& out);
    // detail: fields the answer carries beside the code.
    void refuse(Call& call, int code, const std::string& why, LogLevel level = LogLevel::info,
                quorvanel::Json detail = quorvanel::Json::object());
    // Code 82 with the SHA-256 the service holds under that name for that destination, so the
    // sender can tell its file was delivered before (by a send it did not see end).
    void refuse_duplicate(Call& call, const std::string& name, const std::string& sha256);
    // Writes the content of the receipt a first mark of file adds: 0 with receipt set (left
    // empty when the file's origin no longer exists), or 92.
    int prepare_receipt(const StoredFile& file, const Session& by, std::int64_t now,
                        std::optional<NewFile>& receipt);

    MetadataStore& meta_;
    ContentStore& content_;
    SessionStore& sessions_;
    LogonThrottle& throttle_;
    std::string dummy_hash_;
    RecentLogons recent_logons_;
};

std::int64_t unix_now();

} // namespace qorvex::server
