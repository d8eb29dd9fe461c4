#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/content_store.h"
#include "server/http_exchange.h"
#include "server/log.h"
#include "server/logon_throttle.h"
#include "server/metadata_store.h"
#include "server/recent_logons.h"
#include "server/session_store.h"

namespace qorvex::server {

// A listing that may wait for a file (its "wait_ms"), as the connection carries it from one run
// of the request to the next.
struct ListingWait {
    // Set by the connection: the request can be held, its body kept for another run.
    bool allowed = false;
    // When the wait of a held listing ends; unset on its first run.
    std::optional<std::chrono::steady_clock::time_point> until;
    // Set by the API: the listing found nothing and is to be held until `until`, for files
    // addressed to recipients in context_id.
    bool hold = false;
    std::int64_t context_id = 0;
    std::vector<std::string> recipients;
    // The session's token.
    std::string key;
    // The commit sequence (listing_waits.h) before the listing's query ran.
    std::uint64_t seen = 0;
};

// The service's operations over HTTP (docs/quorvanel-protocol.md). One instance serves every
// connection; each call handles one request.
class Api {
public:
    // Called once a file's row committed, with its context and destination.
    using Committed = std::function<void(std::int64_t context_id, const std::string& recipient)>;

    Api(MetadataStore& meta, ContentStore& content, SessionStore& sessions,
        LogonThrottle& throttle);

    // The longest a listing may wait for a file; zero (the default) offers no waiting.
    void offer_listing_wait(std::chrono::milliseconds most) { listing_wait_ = most; }
    void on_file_committed(Committed committed) { committed_ = std::move(committed); }

    // wait: where the connection can hold a listing that found nothing; null where it cannot.
    void handle(const HttpRequest& request, BodyReader& body, ResponseWriter& response,
                const std::string& peer, ListingWait* wait = nullptr);

private:
    struct Call {
        const HttpRequest& request;
        BodyReader& body;
        ResponseWriter& response;
        const std::string& peer;
        Session session;
        // The client waits for "100 Continue" before it sends the body.
        bool awaiting_continue = false;
        ListingWait* wait = nullptr;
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
    // True when the empty listing is to be held for a file rather than answered now.
    bool hold_listing(Call& call, std::int64_t wait_ms);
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
    std::chrono::milliseconds listing_wait_{0};
    Committed committed_;
};

std::int64_t unix_now();

} // namespace qorvex::server
