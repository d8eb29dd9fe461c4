/*
 * Sends one HTTP or HTTPS request at a time through libcurl and turns its outcome, from a failed
 * connection to the server's own quorvanel-code, into one number in a Reply. A session takes
 * handles when it is built and gives them back when it ends, so a later session for the same
 * service can reuse the connection. perform sets the options and blocks; meanwhile the static
 * callbacks reach the session through their user pointer, gather headers and body, and leave in
 * abort_code why they stopped. perform looks at that code first, then at libcurl's result, then at
 * the header.
 */
#include "quorvanel/http_client.h"

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <mutex>

#include "quorvanel/idle_connections.h"
#include "quorvanel/result_codes.h"
#include "transports/failure_texts/curl_failure_text.h"

namespace qorvex::quorvanel {

namespace {

// Limits only answers collected in reply->body; a body that goes to the sink is not counted.
constexpr std::size_t max_answer_bytes = 16 * 1024 * 1024;
constexpr long upload_buffer_bytes = 512 * 1024;

// curl_global_init is process-wide, so all sessions share this flag.
std::once_flag curl_ready;

// got_bytes splits the timeout: a peer that had begun to exchange data dropped the line, one that
// never did gave no answer. Certificate and pin failures fall to the default, which is why perform
// also sets trust_refused.
int code_for(CURLcode e, bool got_bytes) {
    switch (e) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return rc::not_connected;
    case CURLE_OPERATION_TIMEDOUT:
        return got_bytes ? rc::network_dropped : rc::no_answer;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return rc::network_dropped;
    default:
        return rc::communication;
    }
}

// Header names are case-insensitive in HTTP, so they are stored in lower case and looked up that
// way. Only ASCII letters change, whatever the locale.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

} // namespace

// The handles, service and config last as long as the session; the request state is set afresh by
// perform. The callbacks get a pointer to this object, so it must stay in place while a request
// runs.
struct CurlSession::Impl {
    CURL* curl = nullptr;
    // Holds the connection, so a handle of its own for one request still reuses it.
    CURLSH* share = nullptr;
    // Which service the connection leads to, for the control that takes it over next.
    std::string service;
    long connections_opened = 0;
    // The handle of the request in flight.
    CURL* active = nullptr;
    ClientConfig config;
    char error[CURL_ERROR_SIZE] = {};

    // State of the request in flight.
    Transfer* transfer = nullptr;
    Reply* reply = nullptr;
    // Set by a callback just before it makes libcurl stop. libcurl itself would report only a
    // write error or an abort, so the real reason has to be kept here.
    int abort_code = 0;
    bool head_done = false;
    bool streaming = false;
    bool got_bytes = false;
    // The inactivity limit: when bytes last moved either way, and how many had.
    std::chrono::steady_clock::time_point last_move{};
    curl_off_t moved = 0;

    static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self);
    static std::size_t on_write(char* data, std::size_t size, std::size_t n, void* self);
    static std::size_t on_read(char* data, std::size_t size, std::size_t n, void* self);
    static int on_trailer(curl_slist** list, void* self);
    static int on_progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                           curl_off_t ulnow);
    int head_complete();
};

std::size_t CurlSession::Impl::on_header(char* data, std::size_t size, std::size_t n, void* self) {
    auto& s = *static_cast<Impl*>(self);
    // libcurl passes one header line per call, not zero-terminated, and takes a return value other
    // than size * n as an error. "Quorvanel-Code: 0" is stored as "quorvanel-code" with "0". A
    // repeated name keeps its last value, and a value of blanks only becomes empty.
    std::string line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after "100 Continue" too): headers start over.
        s.reply->headers.clear();
        return size * n;
    }
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        s.reply->headers[lower(line.substr(0, colon))] = value;
    }
    return size * n;
}

// Runs once per request, when the headers are known to be complete: at the first body bytes, or
// from perform after an answer without a body. Only the code "0" opens the sink, so the body of a
// refusal lands in reply->body and never mixes with the content the caller expects. A code other
// than rc::ok from on_head stops the transfer before the sink sees a byte.
int CurlSession::Impl::head_complete() {
    head_done = true;
    auto it = reply->headers.find("quorvanel-code");
    if (it == reply->headers.end()) {
        return rc::protocol;
    }
    if (it->second == "0" && transfer->sink) {
        streaming = true;
        if (transfer->on_head) {
            return transfer->on_head(reply->headers);
        }
    }
    return rc::ok;
}

std::size_t CurlSession::Impl::on_write(char* data, std::size_t size, std::size_t n, void* self) {
    auto& s = *static_cast<Impl*>(self);
    std::size_t bytes = size * n;
    s.got_bytes = true;
    if (!s.head_done) {
        if (int code = s.head_complete(); code != rc::ok) {
            s.abort_code = code;
            // Taking fewer bytes than offered is how a write callback tells libcurl to stop.
            return 0;
        }
    }
    if (s.streaming) {
        if (int code = s.transfer->sink(data, bytes); code != rc::ok) {
            s.abort_code = code;
            return 0;
        }
        return bytes;
    }
    // Checked before the append, so the body never grows past the limit; exactly 16777216 bytes
    // still pass.
    if (s.reply->body.size() + bytes > max_answer_bytes) {
        s.abort_code = rc::protocol;
        return 0;
    }
    s.reply->body.append(data, bytes);
    return bytes;
}

std::size_t CurlSession::Impl::on_read(char* data, std::size_t size, std::size_t n, void* self) {
    auto& s = *static_cast<Impl*>(self);
    // The reader's return value goes to libcurl unchanged; 0 ends the body.
    return s.transfer->reader(data, size * n);
}

int CurlSession::Impl::on_trailer(curl_slist** list, void* self) {
    auto& s = *static_cast<Impl*>(self);
    // libcurl asks for the trailer once the body has been read, so its fields may depend on all
    // the bytes sent. The list passes to libcurl, which frees it.
    for (const auto& field : s.transfer->trailer()) {
        curl_slist* longer = curl_slist_append(*list, field.c_str());
        if (longer == nullptr) {
            return CURL_TRAILERFUNC_ABORT;
        }
        *list = longer;
    }
    return CURL_TRAILERFUNC_OK;
}

int CurlSession::Impl::on_progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
                                   curl_off_t ulnow) {
    auto& s = *static_cast<Impl*>(self);
    // libcurl's own low-speed check averages over its last seconds, so a peer that stops dead
    // (a stopped process, a cut that sends nothing) is noticed well after the limit; here the
    // limit counts from the last byte that moved.
    const auto now = std::chrono::steady_clock::now();
    // Both directions are added up, so an upload counts as movement while nothing comes back.
    // libcurl calls this during silence too, about once a second. With idle_seconds 60 and a held
    // of 5 seconds, the request ends after 65 seconds without a byte. The clock starts in perform,
    // so time spent connecting counts as well.
    if (dlnow + ulnow != s.moved) {
        s.moved = dlnow + ulnow;
        s.last_move = now;
    } else if (now - s.last_move >=
               std::chrono::seconds(s.config.idle_seconds) + s.transfer->held) {
        s.abort_code = s.got_bytes || ulnow > 0 ? rc::network_dropped : rc::no_answer;
        return 1;
    }
    // Asked only until the first body bytes arrive; from then on the answer is taken to its end.
    if (s.transfer->give_up && !s.got_bytes && s.transfer->give_up()) {
        s.abort_code = rc::no_data;
        return 1;
    }
    if (s.transfer->on_progress) {
        if (s.transfer->upload_size >= 0) {
            // A chunked body has no total for libcurl; the announced size is the total.
            s.transfer->on_progress(ulnow, s.transfer->upload_size);
        } else {
            s.transfer->on_progress(dlnow, dltotal);
        }
    }
    return 0;
}

CurlSession::CurlSession(const ClientConfig& config) : impl_(std::make_unique<Impl>()) {
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->config = config;
    // Every setting that decides where the connection leads and whom it trusts is part of this
    // text, so a connection made under one CA file or pinned key is not taken up by a session with
    // another. A new setting of that kind belongs here too. The line breaks keep neighbouring
    // fields from running together.
    impl_->service = config.server + '\n' + std::to_string(config.port) + '\n' +
                     (config.tls ? "tls" : "plain") + '\n' + config.ca_file + '\n' +
                     config.pinned_key;
    const CurlHandles handles = take_handles(impl_->service);
    impl_->curl = handles.curl;
    impl_->share = handles.share;
}

CurlSession::~CurlSession() {
    // Its options point into this session (callbacks, error buffer); the connection and the
    // share stay with the handle.
    if (impl_->curl != nullptr) {
        // This has to come before the handles are given back, as another session may take them at
        // once.
        curl_easy_reset(impl_->curl);
    }
    give_back_handles(impl_->service, CurlHandles{impl_->curl, impl_->share});
}

long CurlSession::connections_opened() const {
    return impl_->connections_opened;
}

std::string CurlSession::server_ip() const {
    char* ip = nullptr;
    // During a request the handle in flight knows the address, and it may be one made for that
    // request alone. The text belongs to the handle, so it is copied out.
    curl_easy_getinfo(impl_->active != nullptr ? impl_->active : impl_->curl, CURLINFO_PRIMARY_IP,
                      &ip);
    return ip != nullptr ? ip : "";
}

Reply CurlSession::perform(Transfer& t) {
    Reply reply;
    auto& s = *impl_;
    if (s.curl == nullptr) {
        reply.code = rc::exception;
        reply.error_text = "Biblioteca de transferência indisponível";
        return reply;
    }
    if (s.config.server.empty()) {
        reply.code = rc::not_connected;
        reply.error_text = "Nenhum servidor configurado em " + s.config.file;
        return reply;
    }
    // A chunked upload with a trailer leaves libcurl's trailer state behind in its handle (seen
    // with 7.88: the next chunked upload on it writes before its buffer), so it gets a handle of
    // its own, which reuses the connection through the share.
    CURL* own = t.trailer ? curl_easy_init() : nullptr;
    if (t.trailer && own == nullptr) {
        reply.code = rc::exception;
        reply.error_text = "Biblioteca de transferência indisponível";
        return reply;
    }
    // From here on the callbacks have what they need. Both pointers lead to objects that live only
    // for this call, so they are cleared before the return.
    s.transfer = &t;
    s.reply = &reply;
    s.abort_code = 0;
    s.head_done = false;
    s.streaming = false;
    s.got_bytes = false;
    s.moved = 0;
    s.last_move = std::chrono::steady_clock::now();
    s.error[0] = '\0';

    CURL* c = own != nullptr ? own : s.curl;
    s.active = c;
    // Clears the options of the request before, such as its method or body, but keeps live
    // connections.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_SHARE, s.share);
    // An IPv6 address needs brackets to keep its colons apart from the port: "::1" becomes
    // "[::1]", and one already in brackets stays as it is. The path follows the port directly, so
    // t.path must begin with "/".
    std::string host =
        s.config.server.find(':') != std::string::npos && s.config.server.front() != '['
            ? "[" + s.config.server + "]"
            : s.config.server;
    std::string url = std::string(s.config.tls ? "https://" : "http://") + host + ":" +
                      std::to_string(s.config.port) + t.path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.error);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.config.connect_seconds));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A second limit beside the one in on_progress. libcurl takes whole seconds here, so a
    // fraction in held is rounded up: 60 plus 1.5 gives 62.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(s.config.idle_seconds +
                                       std::chrono::ceil<std::chrono::seconds>(t.held).count()));
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    if (s.config.tls) {
        if (!s.config.ca_file.empty()) {
            curl_easy_setopt(c, CURLOPT_CAINFO, s.config.ca_file.c_str());
        }
        // With a CA file as well, the certificate chain, the host name and the key must all pass;
        // the pin then adds to the usual checks.
        if (!s.config.pinned_key.empty()) {
            curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, s.config.pinned_key.c_str());
            if (s.config.ca_file.empty()) {
                // The pinned key is the trust: a self-issued certificate is fine, a different
                // key is refused.
                curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
                curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
            }
        }
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Impl::on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Impl::on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Impl::on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    // libcurl does not copy this list, so it is freed only after curl_easy_perform.
    curl_slist* headers = nullptr;
    for (const auto& h : t.headers) {
        headers = curl_slist_append(headers, h.c_str());
    }
    // An upload_size of 0 or more selects an upload, which goes out as POST whatever t.method
    // says; a negative one means there is no body to read.
    if (t.upload_size >= 0) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &Impl::on_read);
        curl_easy_setopt(c, CURLOPT_READDATA, &s);
        if (t.upload_size > upload_buffer_bytes) {
            // Fewer, larger reads and sends than the 64 KiB default.
            curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, upload_buffer_bytes);
        }
        // Only a chunked body can carry a trailer, and it announces no length. Without a trailer
        // the exact size is announced, and the reader has to deliver that many bytes.
        if (t.trailer) {
            headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
            curl_easy_setopt(c, CURLOPT_TRAILERFUNCTION, &Impl::on_trailer);
            curl_easy_setopt(c, CURLOPT_TRAILERDATA, &s);
        } else {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.upload_size));
        }
        // A large body waits for the server's check of its metadata before it is sent.
        headers = curl_slist_append(headers,
                                    t.upload_size > (1 << 20) ? "Expect: 100-continue" : "Expect:");
    } else if (t.method == "POST") {
        // libcurl keeps only the pointer, so t.body must stay unchanged until the request ends.
        // The explicit size lets the body hold zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, t.body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
        headers = curl_slist_append(headers, "Content-Type: application/json");
    } else if (t.method != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }
    // A name with nothing after its colon removes a header libcurl would add by itself, as
    // "Expect:" does above for uploads of up to 1 MiB.
    headers = curl_slist_append(headers, "Accept:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    CURLcode result = curl_easy_perform(c);
    curl_slist_free_all(headers);
    // Told while the handle, which knows the system's error, still exists.
    const std::string failure =
        result == CURLE_OK
            ? std::string()
            : transports::curl_failure_text(c, result, {s.config.server, s.config.port}, s.error);
    // Counts new connections only, so a request on a reused one adds 0. It is read before a handle
    // of its own is cleaned up.
    long opened = 0;
    if (curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK) {
        s.connections_opened += opened;
    }
    // Cleared before the cleanup, so that server_ip does not turn to a freed handle.
    s.active = nullptr;
    if (own != nullptr) {
        curl_easy_cleanup(own);
    }
    if (result == CURLE_OK && !s.head_done) {
        // An answer without a body never reached the write callback.
        s.abort_code = s.head_complete();
    }
    // A callback's code goes before libcurl's result, which would only say that a callback stopped
    // the transfer; error_text stays empty then.
    if (s.abort_code != 0) {
        reply.code = s.abort_code;
    } else if (result != CURLE_OK) {
        // Bytes sent count too: a timeout after part of an upload is network_dropped, one before
        // any byte moved is no_answer.
        reply.code = code_for(result, s.got_bytes || s.moved > 0);
        reply.error_text = failure;
        reply.trust_refused = result == CURLE_PEER_FAILED_VERIFICATION ||
                              result == CURLE_SSL_PINNEDPUBKEYNOTMATCH ||
                              result == CURLE_SSL_CACERT_BADFILE;
    } else {
        // head_complete has already made sure that the header is there. stoi throws when the value
        // does not begin with a number or does not fit an int, and both count as a protocol error.
        const std::string& value = reply.headers["quorvanel-code"];
        try {
            reply.code = std::stoi(value);
        } catch (...) {
            reply.code = rc::protocol;
        }
    }
    s.transfer = nullptr;
    s.reply = nullptr;
    return reply;
}

} // namespace qorvex::quorvanel
