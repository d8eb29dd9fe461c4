#include "transports/ftp/ftp_client.h"

#include <cctype>
#include <curl/curl.h>
#include <mutex>
#include <openssl/evp.h>
#include <optional>
#include <sys/select.h>
#include <utility>

#include "platform/socket_wait.h"
#include "shared/text_case.h"
#include "transports/failure_texts/curl_failure_text.h"
#include "transports/ftp/ftp_listing.h"
#include "transports/ftp/ftp_replies.h"
#include "transports/ftp/ftp_stored_size.h"
#include "transports/ftp/remote_paths.h"

namespace qorvex::transports {

namespace {

constexpr long kBufferSize = 512L * 1024L;
// libcurl's largest: over a link with a 50 ms round trip an upload handed 512 KiB at a time took
// a tenth longer than lftp's, with 2 MiB as long (bench/README.md, "Over a 50 ms link").
constexpr long kUploadBufferSize = 2L * 1024L * 1024L;

// libcurl drops a connection idle for longer than its age limit (118 s by default) and logs on
// again by itself at the next request, out of sight of the connect rules (the process-wide lock,
// the freeze monitor, the logon line). An idle connection is judged by PrepareReuse instead, so
// libcurl keeps it for a day.
constexpr long kMaxIdleSeconds = 86400L;

// The longest our own wait sleeps; libcurl cuts it short for its own timers (the stall limit
// among them).
constexpr int kDataWaitMs = 1000;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Percent-encodes a path for the URL, keeping "/" and the unreserved characters, so that no
// name can add URL syntax (";type=", "?", "#").
std::string encode_path(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                          c == '~' || c == '/';
        if (keep) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

long curl_ssl_version(TIdSSLVersions versions) {
    if ((versions & mode_bit(sslvSSLv23)) != 0) {
        return CURL_SSLVERSION_DEFAULT;
    }
    if ((versions & mode_bit(sslvTLSv1)) != 0) {
        return CURL_SSLVERSION_TLSv1_0;
    }
    if ((versions & mode_bit(sslvTLSv1_1)) != 0) {
        return CURL_SSLVERSION_TLSv1_1;
    }
    if ((versions & mode_bit(sslvTLSv1_2)) != 0) {
        return CURL_SSLVERSION_TLSv1_2;
    }
    // SSL 2 and 3 alone: neither exists any more, so the best version is negotiated.
    return CURL_SSLVERSION_DEFAULT;
}

// Before 8.9 libcurl ends a TLS 1.3 data connection of an upload without waiting for the
// server's side of the shutdown, and the server may then store the file without its last bytes
// while still answering 226; TLS 1.2 does not lose them.
bool tls13_uploads_lose_data() {
    return curl_version_info(CURLVERSION_NOW)->version_num < 0x080900;
}

// How the server lets us ask for the SHA-256 of a stored file, if at all.
enum class StoredDigest { none, xsha256, hash };

// The 64 hexadecimal digits of a SHA-256 in a reply line, lower case; empty when there are none.
std::string sha256_in_reply(const std::string& line) {
    std::size_t run = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const bool hex = i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])) != 0;
        if (hex) {
            ++run;
            continue;
        }
        if (run == 64) {
            std::string digits = line.substr(i - 64, 64);
            for (char& c : digits) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return digits;
        }
        run = 0;
    }
    return {};
}

class CurlList {
public:
    explicit CurlList(const std::vector<std::string>& items) {
        for (const auto& item : items) {
            curl_slist* next = curl_slist_append(list_, item.c_str());
            if (next == nullptr) {
                throw FtpError("Sem memória");
            }
            list_ = next;
        }
    }
    ~CurlList() { curl_slist_free_all(list_); }
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

} // namespace

struct TIdFtpOmb::Impl {
    TIdFtpOmb& owner;
    CURL* curl = nullptr;
    CURLM* multi = nullptr; // holds the connection between requests
    char errbuf[CURL_ERROR_SIZE] = {};
    FtpConversation conversation;
    std::string body;
    std::FILE* out = nullptr;
    std::FILE* in = nullptr;
    bool connected = false;
    bool can_use_mls = false;
    bool tls = false;
    bool control_alive = false; // the control connection outlived the last request
    bool size_unknown_told = false;
    bool digest_unknown_told = false;
    StoredDigest stored_digest = StoredDigest::none;
    EVP_MD_CTX* sent_digest = nullptr; // kept for the connection's uploads
    bool digesting = false;            // the running upload's bytes go into sent_digest
    bool data_flowing = false;         // the running request's data connection has carried bytes
    // The socket libcurl opened last, until it is seen connected (or accepting): libcurl 7.88
    // leaves a data connection that is still connecting out of its own wait set.
    curl_socket_t connecting = CURL_SOCKET_BAD;
    std::int64_t sent = 0; // bytes handed to libcurl by the running upload
    std::string current_dir;
    std::string home_dir; // where the logon left the connection
    // The control connection, while libcurl keeps it between requests.
    curl_socket_t control_socket = CURL_SOCKET_BAD;

    explicit Impl(TIdFtpOmb& o) : owner(o) {}
    ~Impl() {
        close();
        EVP_MD_CTX_free(sent_digest);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void close() {
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
            curl = nullptr;
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
        connected = false;
        current_dir.clear();
        home_dir.clear();
        control_socket = CURL_SOCKET_BAD;
    }

    std::string base_url() const {
        const auto& s = owner.settings();
        const bool implicit = owner.options_.use_tls == utUseImplicitTLS;
        std::string host = s.host;
        if (host.find(':') != std::string::npos && host.front() != '[') {
            host = "[" + host + "]";
        }
        return std::string(implicit ? "ftps://" : "ftp://") + host + ":" + std::to_string(s.port);
    }

    std::string dir_url(const std::string& dir) const {
        if (dir.empty()) {
            return base_url() + "/";
        }
        return base_url() + "/" + encode_path(dir) + (dir.back() == '/' ? "" : "/");
    }

    std::string file_url(const std::string& name) const {
        std::string full = name;
        if (!current_dir.empty() && (name.empty() || name.front() != '/')) {
            full = resolve_remote_path(current_dir, name);
        }
        return base_url() + "/" + encode_path(full);
    }

    static int on_debug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (type == CURLINFO_HEADER_OUT) {
            self->conversation.sent(std::string_view(data, size));
        } else if (type == CURLINFO_HEADER_IN) {
            self->conversation.received(std::string_view(data, size));
        }
        return 0;
    }

    static int on_socket(void* user, curl_socket_t socket, curlsocktype) {
        static_cast<Impl*>(user)->connecting = socket;
        return CURL_SOCKOPT_OK;
    }

    static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::size_t bytes = size * count;
        self->data_flowing = true;
        if (self->out != nullptr) {
            return std::fwrite(data, 1, bytes, self->out);
        }
        self->body.append(data, bytes);
        return bytes;
    }

    static std::size_t on_read(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::size_t got = std::fread(data, 1, size * count, self->in);
        if (got == 0 && std::ferror(self->in) != 0) {
            return CURL_READFUNC_ABORT;
        }
        self->sent += static_cast<std::int64_t>(got);
        if (self->digesting && got > 0) {
            EVP_DigestUpdate(self->sent_digest, data, got);
        }
        self->data_flowing = self->data_flowing || got > 0;
        return got;
    }

    static int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                           curl_off_t ulnow) {
        auto* self = static_cast<Impl*>(user);
        const auto& progress = self->owner.events().progress;
        if (progress && (self->out != nullptr || self->in != nullptr)) {
            if (self->in != nullptr) {
                progress(ultotal, ulnow);
            } else {
                progress(dltotal, dlnow);
            }
        }
        return 0;
    }

    void set_long(CURLoption option, long value) { curl_easy_setopt(curl, option, value); }

    void open() {
        global_init();
        close();
        curl = curl_easy_init();
        multi = curl_multi_init();
        if (curl == nullptr || multi == nullptr) {
            throw FtpError("Não foi possível criar a conexão FTP");
        }
        const auto& s = owner.settings();
        const auto& o = owner.options_;
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        set_long(CURLOPT_NOSIGNAL, 1L);
        set_long(CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::on_debug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::on_write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::on_read);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::on_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        set_long(CURLOPT_NOPROGRESS, 0L);
        set_long(CURLOPT_MAXAGE_CONN, kMaxIdleSeconds);
        set_long(CURLOPT_BUFFERSIZE, kBufferSize);
        set_long(CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferSize);
        curl_easy_setopt(curl, CURLOPT_USERNAME, s.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
        if (!o.account.empty()) {
            curl_easy_setopt(curl, CURLOPT_FTP_ACCOUNT, o.account.c_str());
        }
        set_long(CURLOPT_IPRESOLVE,
                 s.ip_version == Iv_IPv6 ? CURL_IPRESOLVE_V6 : CURL_IPRESOLVE_V4);
        if (s.connect_timeout_ms > 0) {
            set_long(CURLOPT_CONNECTTIMEOUT_MS, s.connect_timeout_ms);
        }
        if (s.read_timeout_ms > 0) {
            set_long(CURLOPT_SERVER_RESPONSE_TIMEOUT, (s.read_timeout_ms + 999) / 1000);
        }
        if (s.transfer_timeout_ms > 0) {
            set_long(CURLOPT_LOW_SPEED_LIMIT, 1L);
            set_long(CURLOPT_LOW_SPEED_TIME, (s.transfer_timeout_ms + 999) / 1000);
            set_long(CURLOPT_ACCEPTTIMEOUT_MS, s.transfer_timeout_ms);
        }
        curl_easy_setopt(curl, CURLOPT_FTPPORT, o.passive ? nullptr : "-");
        curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &Impl::on_socket);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
        set_long(CURLOPT_TRANSFERTEXT, o.transfer_type == ftASCII ? 1L : 0L);
        apply_tls();
    }

    void apply_tls() {
        const auto& o = owner.options_;
        if (o.use_tls == utNoTLSSupport) {
            set_long(CURLOPT_USE_SSL, CURLUSESSL_NONE);
            return;
        }
        // PROT C keeps the data connections clear; curl asks for it when only the control
        // connection must be protected. Both levels refuse a server without TLS before the
        // user name is sent; only an explicit session that allows clear sessions tries TLS and
        // goes on without it (curl cannot try TLS and still ask for PROT C).
        const bool clear_data = o.data_port_protection == Clear && o.auth_cmd != tAuthTLSP;
        long use_ssl = clear_data ? CURLUSESSL_CONTROL : CURLUSESSL_ALL;
        if (o.use_tls == utUseExplicitTLS && o.allow_clear && !clear_data) {
            use_ssl = CURLUSESSL_TRY;
        }
        set_long(CURLOPT_USE_SSL, use_ssl);
        set_long(CURLOPT_FTPSSLAUTH, o.auth_cmd == tAuthSSL ? CURLFTPAUTH_SSL
                                     : o.auth_cmd == tAuto  ? CURLFTPAUTH_DEFAULT
                                                            : CURLFTPAUTH_TLS);
        set_long(CURLOPT_FTP_SSL_CCC, o.use_ccc ? CURLFTPSSL_CCC_ACTIVE : CURLFTPSSL_CCC_NONE);
        long version = curl_ssl_version(o.ssl_versions);
        if (use_ssl != CURLUSESSL_CONTROL && tls13_uploads_lose_data()) {
            version |= CURL_SSLVERSION_MAX_TLSv1_2;
        }
        set_long(CURLOPT_SSLVERSION, version);
        const TlsTrust& t = o.trust;
        if (!t.ca_file.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, t.ca_file.c_str());
        }
        if (!t.pinned_public_key.empty()) {
            curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, t.pinned_public_key.c_str());
        }
        // A pinned key replaces the chain check when no CA file is named; the pin itself is
        // always checked.
        const bool verify = !t.accept_any && (t.pinned_public_key.empty() || !t.ca_file.empty());
        set_long(CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
        set_long(CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    }

    std::string failed_reply() const { return conversation.failed_reply(); }

    // Every request names its file by its full path (see run_commands and file_url), so libcurl
    // never changes folder for it; only a listing, whose argument would otherwise be the folder,
    // changes to it first.
    void reset_request() {
        set_long(CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_NOCWD);
        set_long(CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
        set_long(CURLOPT_NOBODY, 0L);
        set_long(CURLOPT_UPLOAD, 0L);
        set_long(CURLOPT_DIRLISTONLY, 0L);
        // The type of each request is the one asked now: a connection serves tasks of either
        // type one after the other. libcurl sends TYPE only when it changes.
        set_long(CURLOPT_TRANSFERTEXT, owner.options_.transfer_type == ftASCII ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t{0});
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t{-1});
        conversation.clear();
        body.clear();
        errbuf[0] = '\0';
        out = nullptr;
        in = nullptr;
        sent = 0;
        digesting = false;
        data_flowing = false;
    }

    // The request runs on our own multi handle: libcurl 7.88 leaves a data connection that is
    // still connecting out of its wait set, and its own loop then sleeps up to a second per file
    // before it sees the connection made. So the socket it opened last is waited on too, until
    // it is writable (connected) or readable (a listening one that a server reached); libcurl's
    // own timers shorten every wait.
    CURLcode perform_raw(const std::string& url) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        CURLcode code = CURLE_OK;
        if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
        } else {
            int running = 1;
            while (running != 0) {
                if (curl_multi_perform(multi, &running) != CURLM_OK) {
                    code = CURLE_OUT_OF_MEMORY;
                    break;
                }
                if (running != 0 && !wait_for_sockets()) {
                    code = CURLE_OUT_OF_MEMORY;
                    break;
                }
            }
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                    code = message->data.result;
                }
            }
            // Asked while the handle is still on the multi handle: the connection is found in
            // the multi handle's cache only, so once removed every request would look fatal.
            curl_socket_t socket = CURL_SOCKET_BAD;
            control_alive = curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
                            socket != CURL_SOCKET_BAD;
            control_socket = control_alive ? socket : CURL_SOCKET_BAD;
            curl_multi_remove_handle(multi, curl);
        }
        out = nullptr;
        in = nullptr;
        connecting = CURL_SOCKET_BAD;
        return code;
    }

    // Between a passive reply and the data connection's socket libcurl may wait on nothing at
    // all (seen over TLS): it moves on at its next call, so that gap alone is bridged by
    // millisecond waits, a few per file.
    bool waits_on_nothing() {
        fd_set read_set;
        fd_set write_set;
        fd_set error_set;
        FD_ZERO(&read_set);
        FD_ZERO(&write_set);
        FD_ZERO(&error_set);
        int highest = -1;
        return curl_multi_fdset(multi, &read_set, &write_set, &error_set, &highest) == CURLM_OK &&
               highest == -1;
    }

    bool wait_for_sockets() {
        curl_waitfd extra{};
        const bool watch = connecting != CURL_SOCKET_BAD && !data_flowing;
        if (watch) {
            extra.fd = connecting;
            extra.events = CURL_WAIT_POLLIN | CURL_WAIT_POLLOUT;
        }
        const int limit = !watch && !data_flowing && waits_on_nothing() ? 1 : kDataWaitMs;
        if (curl_multi_poll(multi, watch ? &extra : nullptr, watch ? 1 : 0, limit, nullptr) !=
            CURLM_OK) {
            return false;
        }
        if (watch && extra.revents != 0) {
            connecting = CURL_SOCKET_BAD;
        }
        return true;
    }

    // A failed request in our words, the library's after them and the server's reply last.
    std::string failure_text(CURLcode code, const std::string& reply) const {
        const auto& s = owner.settings();
        std::string text = curl_failure_text(curl, code, {s.host, s.port}, errbuf);
        if (!reply.empty()) {
            text += " (" + reply + ")";
        }
        return text;
    }

    // Runs the request; a failure raises with failure_text.
    void perform(const std::string& url) {
        const CURLcode code = perform_raw(url);
        if (code == CURLE_OK) {
            return;
        }
        const std::string text = failure_text(code, failed_reply());
        check_alive();
        if (code == CURLE_USE_SSL_FAILED) {
            throw FtpTrustError("Servidor não ofereceu TLS, nada foi enviado sem criptografia (" +
                                    text + ")",
                                TrustRefusal::no_tls);
        }
        if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH ||
            code == CURLE_SSL_CACERT_BADFILE) {
            throw FtpTrustError(text, TrustRefusal::tls_certificate);
        }
        throw FtpError(text);
    }

    // A control connection that is gone leaves the client disconnected; one that outlived a
    // refusal of a single file keeps serving the next request.
    void check_alive() {
        if (!control_alive) {
            if (connected) {
                connected = false;
                current_dir.clear();
                if (owner.events().disconnected) {
                    owner.events().disconnected();
                }
            }
        }
    }

    void require_connected() const {
        if (!connected || curl == nullptr) {
            throw FtpError("Não conectado ao servidor FTP");
        }
    }

    // The current folder is known by its full path (the server told it): names can then be
    // given in full, and no command depends on the folder the connection happens to be in.
    bool folder_known() const { return !current_dir.empty() && current_dir.front() == '/'; }

    std::string full_path(const std::string& name) const {
        return folder_known() ? resolve_remote_path(current_dir, name) : name;
    }

    // Commands on named files: each names its file in full where it can, and otherwise runs
    // in the current folder.
    void run_on_files(std::vector<std::string> commands) {
        run_commands(std::move(commands), !folder_known());
    }

    // Raw commands, in the current folder unless in_folder is false (they then name their files
    // in full); the session's folder is set first, so that they never depend on what ran
    // before them on the connection. A command the server refuses ends a curl request with an
    // error that also closes the control connection, so one refused file (a DELE or RNTO
    // answered 550) would cost the run every file after it: each command is sent as one whose
    // refusal curl lets pass ("*"), and its reply is judged here. The folder change is not:
    // nothing may run in a folder other than the one meant.
    void run_commands(std::vector<std::string> commands, bool in_folder = true) {
        require_connected();
        std::vector<std::string> judged;
        for (auto& command : commands) {
            if (command.front() != '*') {
                judged.push_back(command);
                command.insert(command.begin(), '*');
            }
        }
        if (in_folder && !current_dir.empty()) {
            commands.insert(commands.begin(), "CWD " + current_dir);
        }
        reset_request();
        const CurlList list(commands);
        curl_easy_setopt(curl, CURLOPT_QUOTE, list.get());
        set_long(CURLOPT_NOBODY, 1L);
        // The root named in full: libcurl then sends no folder change of its own.
        perform(base_url() + "//");
        for (const auto& command : judged) {
            const Exchange* exchange = conversation.last(command);
            if (exchange == nullptr || exchange->reply.empty()) {
                throw FtpError("Sem resposta do servidor ao comando " +
                               command.substr(0, command.find(' ')));
            }
            if (reply_code(exchange->reply.back()) >= 400) {
                throw FtpError(exchange->reply.back());
            }
        }
    }

    // The checks of a binary upload, sent on its own request right after the data (the
    // transfer left the connection in binary mode, where SIZE counts stored bytes): the size,
    // then the server's digest where it offers one.
    std::vector<std::string> upload_checks(const std::string& path) const {
        std::vector<std::string> commands{"*SIZE " + path};
        if (stored_digest == StoredDigest::hash) {
            commands.emplace_back("*OPTS HASH SHA-256");
        }
        if (stored_digest != StoredDigest::none) {
            commands.push_back(digest_command(path));
        }
        return commands;
    }

    std::string digest_command(const std::string& path) const {
        return (stored_digest == StoredDigest::hash ? "*HASH " : "*XSHA256 ") + path;
    }

    // The size the server reported for a stored file: SIZE's answer after the upload first,
    // then MLST, then the listing of that one name; nothing when none tells.
    std::optional<std::int64_t> stored_size(const std::string& name, const Exchange* size) {
        if (size != nullptr) {
            if (auto bytes = size_from_size_reply(size->reply)) {
                return bytes;
            }
        }
        if (can_use_mls) {
            run_on_files({"*MLST " + full_path(name)});
            const Exchange* mlst = conversation.last("MLST " + full_path(name));
            if (mlst != nullptr) {
                if (auto bytes = size_from_mlst_reply(mlst->reply)) {
                    return bytes;
                }
            }
        }
        try {
            std::vector<std::string> skipped;
            return size_from_listing(owner.List(name, true, skipped), name);
        } catch (const FtpError&) {
            if (!connected) {
                throw;
            }
            return std::nullopt;
        }
    }

    // A server may answer 226 for a file it stored short (a data connection cut at its end), so
    // an upload only counts once the stored size matches what was sent. A short copy is removed
    // where the server lets us, so nothing partial stays under the real name.
    void confirm_stored_size(const std::string& name, const Exchange* size,
                             std::int64_t bytes_sent) {
        const auto stored = stored_size(name, size);
        if (!stored) {
            if (!size_unknown_told) {
                size_unknown_told = true;
                info(otPut, "Servidor não informa o tamanho do arquivo gravado; envios desta "
                            "conexão não conferidos pelo tamanho");
            }
            return;
        }
        if (*stored == bytes_sent) {
            return;
        }
        const std::string text = "Tamanho no servidor (" + std::to_string(*stored) +
                                 ") difere do enviado (" + std::to_string(bytes_sent) +
                                 "): " + name;
        try {
            run_on_files({"*DELE " + full_path(name)});
        } catch (const FtpError&) {
            // The size error is what counts; a lost connection is seen by the next request.
        }
        throw FtpError(text);
    }

    // Starts the digest of an upload's bytes when the server can give its own to compare.
    void begin_digest() {
        if (stored_digest == StoredDigest::none) {
            return;
        }
        if (sent_digest == nullptr) {
            sent_digest = EVP_MD_CTX_new();
        }
        digesting =
            sent_digest != nullptr && EVP_DigestInit_ex(sent_digest, EVP_sha256(), nullptr) == 1;
    }

    std::string sent_sha256() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!std::exchange(digesting, false) ||
            EVP_DigestFinal_ex(sent_digest, digest, &length) != 1) {
            return {};
        }
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += kHex[digest[i] >> 4U];
            text += kHex[digest[i] & 15U];
        }
        return text;
    }

    // The SHA-256 the server gave for what it stored, from the upload's own checks; empty
    // when it gave none.
    std::string stored_sha256(const std::string& path) const {
        if (stored_digest == StoredDigest::none) {
            return {};
        }
        const Exchange* exchange = conversation.last(digest_command(path).substr(1));
        return exchange != nullptr && !exchange->reply.empty() &&
                       reply_code(exchange->reply.back()) < 400
                   ? sha256_in_reply(exchange->reply.back())
                   : std::string();
    }

    // A stored copy of the right size may still differ (a server that lost a block); where the
    // server computes the SHA-256 of what it stored, that must be the one of what was sent. A
    // server that announces the command but will not answer it (a size limit, say) is noted
    // once per connection and the size stands alone.
    void confirm_stored_digest(const std::string& name, const std::string& theirs,
                               const std::string& ours) {
        if (stored_digest == StoredDigest::none || ours.empty()) {
            return;
        }
        if (theirs.empty()) {
            if (!digest_unknown_told) {
                digest_unknown_told = true;
                info(otPut, "Servidor não informou a soma SHA-256 do arquivo gravado; envios "
                            "desta conexão conferidos só pelo tamanho");
            }
            return;
        }
        if (theirs == ours) {
            return;
        }
        try {
            run_on_files({"*DELE " + full_path(name)});
        } catch (const FtpError&) {
            // The digest error is what counts; a lost connection is seen by the next request.
        }
        throw FtpError("Soma SHA-256 no servidor difere da enviada: " + name);
    }

    void info(TOperType type, const std::string& text) const {
        if (owner.events().info) {
            owner.events().info(type, text);
        }
    }

    void report_login() {
        for (const auto& exchange : conversation.exchanges()) {
            const std::string verb = to_upper_ascii(exchange.command.substr(0, 4));
            for (const auto& line : exchange.reply) {
                if (exchange.command.empty()) {
                    info(otConnect, "Antes login: " + line);
                } else if ((verb == "PASS" || verb == "ACCT" || verb == "USER") &&
                           reply_code(line) == 230) {
                    info(otLogin, "Após login: " + line);
                }
            }
            if (verb == "AUTH" && !exchange.reply.empty() &&
                reply_code(exchange.reply.back()) == 234) {
                tls = true;
            }
        }
        can_use_mls = conversation.announces_mlst();
        stored_digest = !conversation.feature_line("XSHA256").empty() ? StoredDigest::xsha256
                        : conversation.feature_line("HASH").find("SHA-256") != std::string::npos
                            ? StoredDigest::hash
                            : StoredDigest::none;
        if (stored_digest != StoredDigest::none) {
            info(otConnect,
                 std::string("Envios conferidos também pela soma SHA-256 do servidor (") +
                     (stored_digest == StoredDigest::hash ? "HASH" : "XSHA256") + ")");
        }
    }
};

TIdFtpOmb::TIdFtpOmb() : impl_(std::make_unique<Impl>(*this)) {}

TIdFtpOmb::~TIdFtpOmb() = default;

bool TIdFtpOmb::CanUseMLS() const {
    return impl_->can_use_mls;
}

bool TIdFtpOmb::tls_active() const {
    return impl_->tls;
}

void TIdFtpOmb::Connect() {
    Impl& d = *impl_;
    d.open();
    d.can_use_mls = false;
    d.size_unknown_told = false;
    d.digest_unknown_told = false;
    d.stored_digest = StoredDigest::none;
    d.tls = options_.use_tls == utUseImplicitTLS;
    d.info(otConnect, "Conectando a " + settings().host + ":" + std::to_string(settings().port));
    if (options_.use_tls != utNoTLSSupport && options_.trust.accept_any) {
        d.info(otSecurity, "Aviso: certificado do servidor aceito sem verificação");
    }
    d.reset_request();
    const CurlList feat({"*FEAT"});
    curl_easy_setopt(d.curl, CURLOPT_QUOTE, feat.get());
    d.set_long(CURLOPT_NOBODY, 1L);
    try {
        d.perform(d.base_url() + "/");
    } catch (...) {
        d.close();
        throw;
    }
    d.report_login();
    char* entry = nullptr;
    curl_easy_getinfo(d.curl, CURLINFO_FTP_ENTRY_PATH, &entry);
    d.current_dir = entry != nullptr ? entry : "";
    d.home_dir = d.current_dir;
    d.connected = true;
    if (options_.use_tls == utUseExplicitTLS && !d.tls) {
        bool go_on = false;
        const std::string warning = "Sessão não criptografada - TLS não ativado";
        if (events().security_error) {
            events().security_error(go_on, warning);
        }
        if (!go_on) {
            d.close();
            throw FtpError(warning);
        }
    }
    d.info(otConnect, d.tls ? "Conectado (TLS)." : "Conectado.");
}

bool TIdFtpOmb::Connected() const {
    return impl_->connected && impl_->curl != nullptr;
}

void TIdFtpOmb::Disconnect() {
    const bool was = impl_->connected;
    impl_->close();
    if (was) {
        impl_->info(otDisconnect, "Desconectado.");
    }
}

bool TIdFtpOmb::PrepareReuse(bool ask_server) {
    Impl& d = *impl_;
    // Only a logon folder known in full can be gone back to: every request names its folder.
    const bool home_known = !d.home_dir.empty() && d.home_dir.front() == '/';
    // An idle control connection has nothing to read: a server that ended the session while it
    // sat (an idle limit's 421, then its close) has said so on the socket already, and anything
    // else unasked leaves the conversation out of step.
    if (!Connected() || !home_known ||
        platform::idle_socket(static_cast<int>(d.control_socket)) != platform::IdleSocket::quiet) {
        d.close();
        return false;
    }
    if (ask_server) {
        try {
            d.run_commands({"NOOP"}, false);
        } catch (const FtpError&) {
            d.close();
            return false;
        }
    }
    d.current_dir = d.home_dir;
    // What a connection notes once goes into the log of each run that uses it.
    d.size_unknown_told = false;
    d.digest_unknown_told = false;
    return true;
}

TIdFTPListItems TIdFtpOmb::List(const std::string& mask, bool case_sensitive,
                                std::vector<std::string>& skipped) {
    Impl& d = *impl_;
    d.require_connected();
    const bool mlsd = options_.use_mlis && d.can_use_mls;
    d.reset_request();
    std::string request = mlsd || mask.empty() ? (mlsd ? "MLSD" : "LIST") : "LIST " + mask;
    curl_easy_setopt(d.curl, CURLOPT_CUSTOMREQUEST, request.c_str());
    // Without a folder change libcurl would add the folder after the mask.
    d.set_long(CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_SINGLECWD);
    const CURLcode code = d.perform_raw(d.dir_url(d.current_dir));
    // A mask that matches nothing is answered with 450 by some servers: an empty listing.
    if (code != CURLE_OK) {
        const std::string reply = d.failed_reply();
        if (reply.rfind("450", 0) == 0 && !mlsd) {
            return {};
        }
        const std::string text = d.failure_text(code, reply);
        d.check_alive();
        throw FtpError(text);
    }
    // With LIST the server applied the mask itself.
    return filter_listing(parse_listing(d.body, mlsd, now()), mlsd ? mask : "", case_sensitive,
                          skipped);
}

void TIdFtpOmb::Get(const std::string& remote, std::FILE* out, std::int64_t offset) {
    Impl& d = *impl_;
    d.require_connected();
    d.reset_request();
    d.out = out;
    curl_easy_setopt(d.curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
    // No SIZE before RETR: the caller compares what arrived with the size its listing gave. A
    // resumed download keeps it, for libcurl sends its REST only once it knows the size.
    d.set_long(CURLOPT_IGNORE_CONTENT_LENGTH, offset == 0 ? 1L : 0L);
    d.perform(d.file_url(remote));
}

void TIdFtpOmb::Put(std::FILE* in, std::int64_t size, const std::string& remote, bool) {
    Impl& d = *impl_;
    d.require_connected();
    d.reset_request();
    d.in = in;
    d.set_long(CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d.curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // In ASCII mode the server may rewrite line ends, so neither its size nor its digest need
    // match ours.
    const bool binary = options_.transfer_type == ftBinary;
    const std::string path = d.full_path(remote);
    std::optional<CurlList> checks;
    if (binary) {
        d.begin_digest();
        checks.emplace(d.upload_checks(path));
        curl_easy_setopt(d.curl, CURLOPT_POSTQUOTE, checks->get());
    }
    d.perform(d.file_url(remote));
    if (binary) {
        const std::string ours = d.sent_sha256();
        // Taken before the size check, whose fallbacks are requests of their own.
        const std::string theirs = d.stored_sha256(path);
        const std::int64_t sent = d.sent;
        d.confirm_stored_size(remote, d.conversation.last("SIZE " + path), sent);
        d.confirm_stored_digest(remote, theirs, ours);
    }
}

std::string TIdFtpOmb::ChangeDir(const std::string& path) {
    Impl& d = *impl_;
    d.run_commands({"CWD " + path, "PWD"});
    const Exchange* pwd = d.conversation.last("PWD");
    std::string folder;
    if (pwd != nullptr && !pwd->reply.empty()) {
        folder = parse_pwd_reply(pwd->reply.back());
    }
    d.current_dir = folder.empty() ? path : folder;
    return d.current_dir;
}

std::string TIdFtpOmb::CurrentDir() const {
    return impl_->connected ? impl_->current_dir : std::string();
}

void TIdFtpOmb::DeleteFile(const std::string& name) {
    impl_->run_on_files({"DELE " + impl_->full_path(name)});
}

void TIdFtpOmb::RemoveDir(const std::string& name) {
    impl_->run_commands({"RMD " + name});
}

void TIdFtpOmb::MakeDir(const std::string& name, int, bool recursive) {
    std::vector<std::string> commands;
    if (recursive) {
        // Each parent in turn; a parent that exists already answers with an error, ignored.
        for (const auto& parent : parent_paths(name)) {
            commands.push_back("*MKD " + parent);
        }
    }
    commands.push_back("MKD " + name);
    impl_->run_commands(commands);
}

void TIdFtpOmb::Rename(const std::string& old_name, const std::string& new_name) {
    impl_->run_on_files(
        {"RNFR " + impl_->full_path(old_name), "RNTO " + impl_->full_path(new_name)});
}

std::vector<std::string> TIdFtpOmb::SendCmd(const std::string& command) {
    impl_->run_commands({command});
    const Exchange* exchange = impl_->conversation.last(command);
    return exchange != nullptr ? exchange->reply : std::vector<std::string>{};
}

} // namespace qorvex::transports
