#include "transports/ftp/sftp_client.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <mutex>
#include <openssl/evp.h>
#include <utility>
#include <vector>

#include "platform/socket_shutdown.h"
#include "platform/socket_wait.h"
#include "platform/tcp_connect.h"
#include "transports/failure_texts/ssh_failure_text.h"
#include "transports/ftp/ftp_listing.h"
#include "transports/ftp/remote_paths.h"
#include "transports/ftp/sftp_block_pool.h"
#include "transports/ftp/sftp_window.h"
#include "transports/ftp/stall_cutter.h"

namespace qorvex::transports {

namespace {

// Reads and writes of less than this keep too few requests in flight for a fast link.
constexpr int kMinBuffer = 1024 * 1024;

// libssh2_init sets up state for the whole process and is not thread-safe, so call_once makes
// clients that connect on several threads share a single call.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

// A code without a text of its own keeps its number in the message: LIBSSH2_FX_FAILURE comes out
// as "Falha SFTP (código 4)".
std::string sftp_status_text(unsigned long code) {
    switch (code) {
    case LIBSSH2_FX_EOF:
        return "Fim de arquivo";
    case LIBSSH2_FX_NO_SUCH_FILE:
    case LIBSSH2_FX_NO_SUCH_PATH:
        return "Arquivo ou diretório não encontrado";
    case LIBSSH2_FX_PERMISSION_DENIED:
        return "Permissão negada";
    case LIBSSH2_FX_FILE_ALREADY_EXISTS:
        return "Arquivo já existe";
    case LIBSSH2_FX_WRITE_PROTECT:
        return "Protegido contra gravação";
    case LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM:
    case LIBSSH2_FX_QUOTA_EXCEEDED:
        return "Sem espaço no servidor";
    case LIBSSH2_FX_DIR_NOT_EMPTY:
        return "Diretório não vazio";
    case LIBSSH2_FX_NOT_A_DIRECTORY:
        return "Não é um diretório";
    case LIBSSH2_FX_CONNECTION_LOST:
    case LIBSSH2_FX_NO_CONNECTION:
        return "Conexão perdida";
    default:
        return "Falha SFTP (código " + std::to_string(code) + ")";
    }
}

// The handshake and the known-hosts lookup number the key types differently, so the type must be
// translated before the lookup can compare it.
int known_host_key_bit(int hostkey_type) {
    switch (hostkey_type) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
        return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS:
        return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
        return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default:
        return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

std::string default_known_hosts() {
    // Without HOME the path becomes "/.ssh/known_hosts"; if no such file exists, check_host_key
    // refuses the server as unknown.
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.ssh/known_hosts";
}

TDirItemType item_type(const LIBSSH2_SFTP_ATTRIBUTES& attrs) {
    // Attributes are optional in SFTP. An entry sent without permission bits has no type to read
    // and is listed as a file.
    if ((attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) == 0) {
        return ditFile;
    }
    if (LIBSSH2_SFTP_S_ISDIR(attrs.permissions)) {
        return ditDirectory;
    }
    if (LIBSSH2_SFTP_S_ISLNK(attrs.permissions)) {
        return ditSymbolicLink;
    }
    return LIBSSH2_SFTP_S_ISREG(attrs.permissions) ? ditFile : ditOther;
}

std::string octal(unsigned long mode) {
    std::string text;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
    // becomes 0644 and is written as "644".
    mode &= 07777;
    // The test comes last so that a mode of 0 gives "0" and not an empty text. Digits are produced
    // lowest first, hence the insertion at the front.
    do {
        text.insert(text.begin(), static_cast<char>('0' + (mode & 7)));
        mode >>= 3;
    } while (mode != 0);
    return text;
}

} // namespace

struct TSFTPOmbClient::Impl {
    TSFTPOmbClient& owner;
    SshBlockPool pool; // outlives the session, which frees into it
    int socket = -1;
    int read_timeout_ms = 0;
    LIBSSH2_SESSION* session = nullptr;
    LIBSSH2_SFTP* sftp = nullptr;
    std::string current_dir;
    std::string home_dir; // where the logon left the session
    bool connected = false;
    // Counts the sessions: a handle opened in one is never closed through a later one.
    unsigned generation = 0;
    // A download's (or a folder check's) handle whose close is on its way: its answer is taken
    // after the next request's, which the server sends after it, so a run of small files waits
    // one round trip less each. Only a handle that wrote nothing waits like this; an upload's
    // close may report a write the server could not finish, so that one is always waited for.
    LIBSSH2_SFTP_HANDLE* closing = nullptr;
    unsigned closing_generation = 0;
    // The transfers' buffer, kept for the client's life and grown, never cleared: a small file
    // costs no allocation of its own.
    std::unique_ptr<char[]> buffer;
    std::size_t buffer_size = 0;

    // A buffer of at least `bytes` whose first `keep` bytes are those of the one before.
    char* buffer_of(std::size_t bytes, std::size_t keep = 0) {
        if (bytes > buffer_size) {
            auto larger = std::make_unique_for_overwrite<char[]>(bytes);
            if (keep > 0) {
                std::memcpy(larger.get(), buffer.get(), keep);
            }
            buffer = std::move(larger);
            buffer_size = bytes;
        }
        return buffer.get();
    }

    explicit Impl(TSFTPOmbClient& o) : owner(o) {}

    // libssh2 passes these hooks the address of the abstract pointer, hence the extra dereference.
    // A block handed out here must come back through the same pool and never go to free()
    // directly, because the pool keeps a size header in front of the address it returns.
    static void* pool_allocate(std::size_t size, void** abstract) {
        return static_cast<Impl*>(*abstract)->pool.allocate(size);
    }
    static void* pool_reallocate(void* block, std::size_t size, void** abstract) {
        return static_cast<Impl*>(*abstract)->pool.reallocate(block, size);
    }
    static void pool_release(void* block, void** abstract) {
        static_cast<Impl*>(*abstract)->pool.release(block);
    }
    ~Impl() { close(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // A session whose connection failed is closed abruptly: its socket is shut first, so the
    // library's goodbyes fail at once instead of waiting out a server that stopped answering.
    // Handles still open in it are given up, not closed: closing one needs its server's answer,
    // and their memory goes with the session's.
    void close(bool abrupt = false) {
        if (abrupt && socket >= 0) {
            platform::shutdown_socket(socket);
        }
        if (!abrupt) {
            settle_close();
        }
        closing = nullptr;
        ++generation;
        if (sftp != nullptr) {
            libssh2_sftp_shutdown(sftp);
            sftp = nullptr;
        }
        if (session != nullptr) {
            libssh2_session_disconnect(session, "Normal Shutdown");
            libssh2_session_free(session);
            session = nullptr;
        }
        pool.release_all();
        platform::close_socket(socket);
        socket = -1;
        connected = false;
        current_dir.clear();
        home_dir.clear();
    }

    std::string session_error() const {
        char* message = nullptr;
        int length = 0;
        if (session == nullptr) {
            return "sessão SSH inexistente";
        }
        // The final 0 leaves the message in the session's ownership, so it is copied into a string
        // before a later call can replace it or close() can free it.
        libssh2_session_last_error(session, &message, &length, 0);
        return message != nullptr ? std::string(message, static_cast<std::size_t>(length))
                                  : std::string("erro SSH");
    }

    // The reason of the last failed call: the SFTP status when the server gave one. A status is
    // the server's answer about that one path, and the session goes on serving; any other
    // failure (socket, time-out, SSH channel) leaves a session that cannot be trusted, so it is
    // closed and the owner told.
    [[noreturn]] void fail(const std::string& context = {}) {
        const int error = session != nullptr ? libssh2_session_last_errno(session) : 0;
        std::string text;
        bool session_usable = error == 0;
        if (sftp != nullptr && error == LIBSSH2_ERROR_SFTP_PROTOCOL) {
            const unsigned long status = libssh2_sftp_last_error(sftp);
            text = sftp_status_text(status);
            session_usable =
                status != LIBSSH2_FX_CONNECTION_LOST && status != LIBSSH2_FX_NO_CONNECTION;
        } else {
            const auto& s = owner.settings();
            text = ssh_failure_text(error, {s.host, s.port}, session_error());
        }
        if (!context.empty()) {
            text = context + ": " + text;
        }
        if (!session_usable) {
            const bool was = connected;
            close(true);
            if (was && owner.events().disconnected) {
                owner.events().disconnected();
            }
        }
        throw FtpError(text);
    }

    // libssh2's own lists still end in CBC ciphers and SHA-1 and MD5 MACs; only counter-mode
    // AES and SHA-2 MACs are offered here. AES-128 leads: as safe for a session key and the
    // cheapest of the three.
    void offer_safe_methods() {
        // The lists are in order of preference and are set for both directions. They take effect
        // only if given before the handshake, which is where the algorithms are agreed; a server
        // that supports none of them makes the handshake fail.
        const char* const ciphers = "aes128-ctr,aes192-ctr,aes256-ctr";
        const char* const macs = "hmac-sha2-256,hmac-sha2-512";
        if (libssh2_session_method_pref(session, LIBSSH2_METHOD_CRYPT_CS, ciphers) != 0 ||
            libssh2_session_method_pref(session, LIBSSH2_METHOD_CRYPT_SC, ciphers) != 0 ||
            libssh2_session_method_pref(session, LIBSSH2_METHOD_MAC_CS, macs) != 0 ||
            libssh2_session_method_pref(session, LIBSSH2_METHOD_MAC_SC, macs) != 0) {
            fail("Métodos SSH");
        }
    }

    void require_connected() const {
        if (!connected) {
            throw FtpError("Não conectado ao servidor SFTP");
        }
    }

    void info(TOperType type, const std::string& text) const {
        if (owner.events().info) {
            owner.events().info(type, text);
        }
    }

    std::string fingerprint() const {
        const char* hash = libssh2_hostkey_hash(session, LIBSSH2_HOSTKEY_HASH_SHA256);
        if (hash == nullptr) {
            return "?";
        }
        // The 32 hash bytes become 44 characters and a terminating NUL, which fit in 64. Removing
        // the single '=' of padding leaves 43 characters, the form OpenSSH prints, so a user can
        // compare the two by eye.
        unsigned char encoded[64] = {};
        EVP_EncodeBlock(encoded, reinterpret_cast<const unsigned char*>(hash), 32);
        std::string text(reinterpret_cast<char*>(encoded));
        while (!text.empty() && text.back() == '=') {
            text.pop_back();
        }
        return "SHA256:" + text;
    }

    // Must run after the handshake, which supplies the key, and before authenticate(). A match is
    // the one result that returns; a changed key, an unknown host and a failed lookup all throw.
    void check_host_key() {
        const auto& s = owner.settings();
        std::size_t length = 0;
        int type = 0;
        const char* key = libssh2_session_hostkey(session, &length, &type);
        if (key == nullptr) {
            throw FtpError("Servidor SSH sem chave de host - conexão recusada");
        }
        const std::string file = owner.options_.known_hosts_file.empty()
                                     ? default_known_hosts()
                                     : owner.options_.known_hosts_file;
        LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(session);
        if (hosts == nullptr) {
            fail("Verificação da chave do servidor");
        }
        // A failed read does not stop the check: the lookup still runs on whatever was loaded, and
        // the negative result only adds a note to the refusal.
        const int read =
            libssh2_knownhost_readfile(hosts, file.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH);
        libssh2_knownhost* entry = nullptr;
        // The flags say that the host is given as plain text and the key as raw bytes, not base64.
        // The port lets entries written as [host]:port match, and the key type bit directs the
        // comparison to entries of the same type.
        const int check = libssh2_knownhost_checkp(
            hosts, s.host.c_str(), s.port, key, length,
            LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | known_host_key_bit(type),
            &entry);
        // The entry found belongs to this list and is gone after this call, so only the check
        // result is used below. Freeing here covers the return and both throws.
        libssh2_knownhost_free(hosts);
        const std::string who = s.host + ":" + std::to_string(s.port) + " " + fingerprint();
        if (check == LIBSSH2_KNOWNHOST_CHECK_MATCH) {
            return;
        }
        if (check == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) {
            throw FtpTrustError("Chave do servidor SSH mudou (" + who +
                                    "): difere da registrada em " + file + " - conexão recusada",
                                TrustRefusal::ssh_host_key, file);
        }
        throw FtpTrustError("Chave do servidor SSH desconhecida (" + who + "): não consta em " +
                                file + (read < 0 ? " (arquivo ilegível)" : "") +
                                " - conexão recusada",
                            TrustRefusal::ssh_host_key, file);
    }

    // Runs inside the libssh2 login call and answers every prompt with the account password,
    // whatever the prompt asks.
    static void keyboard_answers(const char*, int, const char*, int, int count,
                                 const LIBSSH2_USERAUTH_KBDINT_PROMPT*,
                                 LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract) {
        auto* self = static_cast<Impl*>(*abstract);
        const std::string& password = self->owner.settings().password;
        for (int i = 0; i < count; ++i) {
            // libssh2 frees each answer through the session's allocator.
            char* copy = static_cast<char*>(self->pool.allocate(password.size() + 1));
            if (copy != nullptr) {
                std::memcpy(copy, password.c_str(), password.size() + 1);
            }
            // The length leaves out the terminating NUL that was copied along. If the allocation
            // failed, the answer is null with length 0.
            responses[i].text = copy;
            responses[i].length = copy != nullptr ? static_cast<unsigned int>(password.size()) : 0;
        }
    }

    // Tries the key file, the password, keyboard-interactive and the agent, in that order. A
    // refused method falls through to the next one, and the first success ends the search.
    bool authenticate() {
        const auto& s = owner.settings();
        const SftpOptions& o = owner.options_;
        const auto user_length = static_cast<unsigned int>(s.user.size());
        const char* offered = libssh2_userauth_list(session, s.user.c_str(), user_length);
        // This call sends a "none" request to learn the methods, so a null list means either an
        // error or a server that let the user in without credentials. The authenticated flag tells
        // the two apart.
        if (offered == nullptr) {
            return libssh2_userauth_authenticated(session) != 0;
        }
        const std::string methods = offered;
        // An empty mask counts as all methods, the same as amTryAll. A method must be both
        // selected and offered: with only amPassword set and a server offering
        // "publickey,password", the key file and the agent are skipped and the password is tried.
        const bool all = o.auth_modes == 0 || (o.auth_modes & mode_bit(amTryAll)) != 0;
        auto wanted = [&](TAuthMode mode, const char* method) {
            return (all || (o.auth_modes & mode_bit(mode)) != 0) &&
                   methods.find(method) != std::string::npos;
        };
        if (wanted(amPublicKey, "publickey") && !o.private_key_path.empty() &&
            libssh2_userauth_publickey_fromfile_ex(
                session, s.user.c_str(), user_length,
                o.public_key_path.empty() ? nullptr : o.public_key_path.c_str(),
                o.private_key_path.c_str(), o.pass_phrase.c_str()) == 0) {
            return true;
        }
        if (wanted(amPassword, "password") &&
            libssh2_userauth_password_ex(session, s.user.c_str(), user_length, s.password.c_str(),
                                         static_cast<unsigned int>(s.password.size()),
                                         nullptr) == 0) {
            return true;
        }
        if (wanted(amKeyboardInteractive, "keyboard-interactive") &&
            libssh2_userauth_keyboard_interactive_ex(session, s.user.c_str(), user_length,
                                                     &Impl::keyboard_answers) == 0) {
            return true;
        }
        if (wanted(amPublicKeyViaAgent, "publickey")) {
            return agent_login();
        }
        return false;
    }

    bool agent_login() {
        const std::string& user = owner.settings().user;
        LIBSSH2_AGENT* agent = libssh2_agent_init(session);
        if (agent == nullptr) {
            return false;
        }
        bool ok = false;
        if (libssh2_agent_connect(agent) == 0 && libssh2_agent_list_identities(agent) == 0) {
            libssh2_agent_publickey* identity = nullptr;
            libssh2_agent_publickey* previous = nullptr;
            // A null previous asks for the first key, and each key then serves as the cursor for
            // the next. The end of the list and an error both return nonzero and stop the loop.
            // Every key tried is a login attempt, and servers commonly limit those.
            while (!ok && libssh2_agent_get_identity(agent, &identity, previous) == 0) {
                ok = libssh2_agent_userauth(agent, user.c_str(), identity) == 0;
                previous = identity;
            }
            libssh2_agent_disconnect(agent);
        }
        libssh2_agent_free(agent);
        return ok;
    }

    // Runs one libssh2 call without waiting for the server's answer. True when the request left
    // whole and the answer is still to come, so the same call made again later (blocking) only
    // collects it; false when the call is done, its result in `rc`. A request that could not
    // leave whole is finished at once: nothing else may be sent behind half a packet.
    template <typename Call, typename Result>
    bool send_only(Call call, Result& rc) {
        libssh2_session_set_blocking(session, 0);
        rc = call();
        libssh2_session_set_blocking(session, 1);
        if (rc != LIBSSH2_ERROR_EAGAIN) {
            return false;
        }
        if ((libssh2_session_block_directions(session) & LIBSSH2_SESSION_BLOCK_OUTBOUND) != 0) {
            rc = call();
            return false;
        }
        return true;
    }

    // A close sent now for a handle that wrote nothing, its answer taken by settle_close: after the
    // next request's answer, or before any request that removes, renames or makes a path, which a
    // server may refuse on a file it still holds open.
    void close_later(LIBSSH2_SFTP_HANDLE* handle) {
        settle_close();
        int rc = 0;
        if (send_only([&] { return libssh2_sftp_close_handle(handle); }, rc)) {
            closing = handle;
            closing_generation = generation;
        }
    }

    // Takes the answer to a download's close. Its outcome changes nothing: every byte was read
    // and counted before it was sent.
    void settle_close() {
        LIBSSH2_SFTP_HANDLE* handle = std::exchange(closing, nullptr);
        if (handle != nullptr && sftp != nullptr && closing_generation == generation) {
            libssh2_sftp_close_handle(handle);
        }
    }

    std::string real_path(const std::string& path) {
        char target[4096];
        const int length =
            libssh2_sftp_symlink_ex(sftp, path.c_str(), static_cast<unsigned int>(path.size()),
                                    target, sizeof(target), LIBSSH2_SFTP_REALPATH);
        if (length < 0) {
            fail();
        }
        settle_close();
        return std::string(target, static_cast<std::size_t>(length));
    }

    LIBSSH2_SFTP_HANDLE* open(const std::string& path, unsigned long flags, long mode, int type) {
        LIBSSH2_SFTP_HANDLE* handle = libssh2_sftp_open_ex(
            sftp, path.c_str(), static_cast<unsigned int>(path.size()), flags, mode, type);
        if (handle == nullptr) {
            fail();
        }
        settle_close();
        return handle;
    }

    std::string resolve(const std::string& name) const {
        return resolve_remote_path(current_dir, name);
    }

    void progress(std::int64_t total, std::int64_t done) const {
        if (owner.events().progress) {
            owner.events().progress(total, done);
        }
    }

    // A file's size asked without waiting for it. Its answer is always taken, on the way out of
    // a failure too: libssh2 keeps one such request per SFTP channel, and a question left open
    // would hand its stale answer to the next file's.
    class SizeQuestion {
    public:
        SizeQuestion(Impl& owner, LIBSSH2_SFTP_HANDLE* handle)
            : owner_(owner), handle_(handle), generation_(owner.generation),
              pending_(owner.send_only([&] { return ask(); }, rc_)) {}
        ~SizeQuestion() {
            if (pending_ && owner_.sftp != nullptr && owner_.generation == generation_) {
                ask();
            }
        }
        SizeQuestion(const SizeQuestion&) = delete;
        SizeQuestion& operator=(const SizeQuestion&) = delete;
        bool answered() const { return !pending_; }
        // The size in bytes, waiting for it if need be; 0 when the server gave none.
        std::int64_t answer() {
            if (pending_) {
                pending_ = false;
                rc_ = ask();
            }
            return rc_ == 0 && (attrs_.flags & LIBSSH2_SFTP_ATTR_SIZE) != 0
                       ? static_cast<std::int64_t>(attrs_.filesize)
                       : 0;
        }

    private:
        int ask() { return libssh2_sftp_fstat_ex(handle_, &attrs_, 0); }
        Impl& owner_;
        LIBSSH2_SFTP_HANDLE* handle_;
        unsigned generation_;
        LIBSSH2_SFTP_ATTRIBUTES attrs_{};
        int rc_ = 0;
        bool pending_;
    };

    // Closes an SFTP handle on every way out, unless its session went first: a failure that
    // lost the connection closes the session under the handle.
    class Guard {
    public:
        Guard(Impl& owner, LIBSSH2_SFTP_HANDLE* handle)
            : owner_(owner), handle_(handle), generation_(owner.generation) {}
        ~Guard() { close(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        // Closes now; false when the server did not confirm it.
        bool close() {
            LIBSSH2_SFTP_HANDLE* handle = take();
            return handle != nullptr && libssh2_sftp_close_handle(handle) == 0;
        }
        // Sends the close and leaves its answer for later (a read handle only).
        void close_later() {
            if (LIBSSH2_SFTP_HANDLE* handle = take(); handle != nullptr) {
                owner_.close_later(handle);
            }
        }
        // Sends the close behind write requests still unanswered; close() takes its answer once
        // theirs are in. libssh2 drops the answers of a handle's requests when its close is
        // answered, so a close answered before them leaves their outcome unknown: the handle
        // is gone then, and false says so.
        bool close_behind_writes() {
            if (handle_ == nullptr || owner_.sftp == nullptr || owner_.generation != generation_) {
                return true;
            }
            // A close left half sent would hold back every later packet (the window updates
            // that reading the acknowledgements sends among them), so it is pushed out whole.
            int rc = 0;
            for (;;) {
                libssh2_session_set_blocking(owner_.session, 0);
                rc = libssh2_sftp_close_handle(handle_);
                libssh2_session_set_blocking(owner_.session, 1);
                if (rc != LIBSSH2_ERROR_EAGAIN ||
                    (libssh2_session_block_directions(owner_.session) &
                     LIBSSH2_SESSION_BLOCK_OUTBOUND) == 0 ||
                    platform::wait_socket(owner_.socket, true,
                                          owner_.read_timeout_ms > 0
                                              ? owner_.read_timeout_ms
                                              : 60000) != platform::SocketWait::ready) {
                    break;
                }
            }
            if (rc == 0) {
                handle_ = nullptr;
                return false;
            }
            // On its way (or refused at once, which close() tries again).
            return true;
        }

    private:
        // The handle, unless it went with its session.
        LIBSSH2_SFTP_HANDLE* take() {
            LIBSSH2_SFTP_HANDLE* handle = std::exchange(handle_, nullptr);
            return handle != nullptr && owner_.sftp != nullptr && owner_.generation == generation_
                       ? handle
                       : nullptr;
        }

        Impl& owner_;
        LIBSSH2_SFTP_HANDLE* handle_;
        unsigned generation_;
    };
};

TSFTPOmbClient::TSFTPOmbClient() : impl_(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
TSFTPOmbClient::~TSFTPOmbClient() = default;

void TSFTPOmbClient::Connect() {
    Impl& d = *impl_;
    global_init();
    d.close();
    const auto& s = settings();
    d.info(otConnect, "Conectando a " + s.host + ":" + std::to_string(s.port));
    platform::TcpConnectError error;
    d.socket =
        platform::tcp_connect(s.host, s.port, s.ip_version == Iv_IPv6, s.connect_timeout_ms, error);
    if (d.socket < 0) {
        const PeerName peer{s.host, s.port};
        throw FtpError(with_library_text(error.unresolved
                                             ? unresolved_text(peer)
                                             : connect_failure_text(peer, error.error_number),
                                         error.text));
    }
    try {
        d.session = libssh2_session_init_ex(&Impl::pool_allocate, &Impl::pool_release,
                                            &Impl::pool_reallocate, &d);
        if (d.session == nullptr) {
            throw FtpError("Não foi possível criar a sessão SSH");
        }
        libssh2_session_set_blocking(d.session, 1);
        libssh2_session_set_timeout(d.session, s.read_timeout_ms > 0 ? s.read_timeout_ms : 0);
        d.read_timeout_ms = s.read_timeout_ms;
        d.offer_safe_methods();
        if (libssh2_session_handshake(d.session, d.socket) != 0) {
            d.fail("Negociação SSH");
        }
        if (const char* banner = libssh2_session_banner_get(d.session); banner != nullptr) {
            d.info(otConnect, std::string("Antes login: ") + banner);
        }
        d.check_host_key();
        if (!d.authenticate()) {
            bool go_on = false;
            const std::string warning = "SSH Autorização falhou";
            if (events().security_error) {
                events().security_error(go_on, warning);
            }
            // Nothing can go on without a login, whatever the owner answered.
            throw FtpError(warning);
        }
        d.sftp = libssh2_sftp_init(d.session);
        if (d.sftp == nullptr) {
            d.fail("Início do subsistema SFTP");
        }
        d.current_dir = d.real_path(".");
        d.home_dir = d.current_dir;
    } catch (...) {
        d.close(true);
        throw;
    }
    d.connected = true;
    d.info(otConnect, "Conectado.");
}

// Reports the flag and does not probe the link: a connection dropped by the server still counts as
// connected until a call fails on it.
bool TSFTPOmbClient::Connected() const {
    return impl_->connected;
}

void TSFTPOmbClient::Disconnect() {
    const bool was = impl_->connected;
    impl_->close();
    if (was) {
        impl_->info(otDisconnect, "Desconectado.");
    }
}

bool TSFTPOmbClient::PrepareReuse(bool ask_server) {
    Impl& d = *impl_;
    if (!d.connected) {
        return false;
    }
    const platform::IdleSocket idle = platform::idle_socket(d.socket);
    if (idle == platform::IdleSocket::closed) {
        d.close(true);
        return false;
    }
    // SSH servers probe idle clients (keep-alive requests) and may have ended the session since:
    // one request answered shows it still serves, and lets the library answer them.
    if (idle == platform::IdleSocket::pending || ask_server) {
        try {
            d.real_path(d.home_dir);
        } catch (const FtpError&) {
            d.close(true);
            return false;
        }
    }
    d.current_dir = d.home_dir;
    return true;
}

TIdFTPListItems TSFTPOmbClient::List(const std::string& mask, bool case_sensitive,
                                     std::vector<std::string>& skipped) {
    Impl& d = *impl_;
    d.require_connected();
    LIBSSH2_SFTP_HANDLE* handle = d.open(d.current_dir, 0, 0, LIBSSH2_SFTP_OPENDIR);
    Impl::Guard guard(d, handle);
    TIdFTPListItems items;
    std::vector<char> name(4096);
    LIBSSH2_SFTP_ATTRIBUTES attrs{};
    int length = 0;
    while ((length = libssh2_sftp_readdir_ex(handle, name.data(), name.size(), nullptr, 0,
                                             &attrs)) > 0) {
        TFtpListItem item;
        item.FileName.assign(name.data(), static_cast<std::size_t>(length));
        if (item.FileName == "." || item.FileName == "..") {
            continue;
        }
        item.ItemType = item_type(attrs);
        if ((attrs.flags & LIBSSH2_SFTP_ATTR_SIZE) != 0) {
            item.Size = static_cast<std::int64_t>(attrs.filesize);
        }
        if ((attrs.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) != 0) {
            item.ModifiedDate = to_date_time(static_cast<std::time_t>(attrs.mtime));
        }
        if ((attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) != 0) {
            item.Permissions = octal(attrs.permissions);
        }
        items.push_back(std::move(item));
    }
    if (length < 0) {
        d.fail();
    }
    std::sort(items.begin(), items.end(),
              [](const TFtpListItem& a, const TFtpListItem& b) { return a.FileName < b.FileName; });
    return filter_listing(std::move(items), mask, case_sensitive, skipped);
}

void TSFTPOmbClient::Get(const std::string& remote, std::FILE* out, std::int64_t offset) {
    Impl& d = *impl_;
    d.require_connected();
    LIBSSH2_SFTP_HANDLE* handle =
        d.open(d.resolve(remote), LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
    Impl::Guard guard(d, handle);
    if (offset > 0) {
        libssh2_sftp_seek64(handle, static_cast<libssh2_uint64_t>(offset));
    }
    // The size is asked together with the first window of reads, not a round trip before it:
    // the server answers in order, so it is known once the first bytes are in.
    Impl::SizeQuestion size(d, handle);
    std::int64_t total = size.answered() ? size.answer() : 0;
    // libssh2 keeps as many read requests ahead as the buffer it is handed holds: the window
    // grows while the link rewards it, and a file that is smaller needs no more.
    SftpWindow window(static_cast<std::size_t>(std::max(owner_buffer(true), kMinBuffer)));
    std::int64_t done = offset;
    bool started = false; // the first progress event waits for the size
    // Beyond libssh2's own limit, which it does not keep when the server ends the channel
    // midway: given a second more, so that its own error comes first wherever it works.
    StallCutter cutter(d.socket, d.read_timeout_ms > 0 ? d.read_timeout_ms + 1000 : 0);
    // The size known at open ends the transfer without one more round trip to learn of the
    // end; a size the server did not give reads to the end of the file.
    while (total == 0 || done < total) {
        std::size_t ask = window.size();
        if (total > 0) {
            ask = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(ask), total - done));
        }
        char* buffer = d.buffer_of(ask);
        const ssize_t got = libssh2_sftp_read(handle, buffer, ask);
        if (got < 0) {
            d.fail();
        }
        if (!size.answered()) {
            total = size.answer();
        }
        if (!std::exchange(started, true)) {
            d.progress(total, done);
        }
        if (got == 0) {
            break;
        }
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), out) !=
            static_cast<std::size_t>(got)) {
            throw FtpError("Erro ao gravar o arquivo local");
        }
        done += got;
        cutter.moved();
        d.progress(total, done);
        window.moved(done - offset, total == 0 ? -1 : total - done);
    }
    guard.close_later();
}

int TSFTPOmbClient::owner_buffer(bool reading) const {
    return reading ? options_.read_buffer : options_.write_buffer;
}

void TSFTPOmbClient::Put(std::FILE* in, std::int64_t size, const std::string& remote,
                         bool overwrite) {
    Impl& d = *impl_;
    d.require_connected();
    const unsigned long flags =
        LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | (overwrite ? LIBSSH2_FXF_TRUNC : LIBSSH2_FXF_EXCL);
    LIBSSH2_SFTP_HANDLE* handle = d.open(d.resolve(remote), flags, 0644, LIBSSH2_SFTP_OPENFILE);
    Impl::Guard guard(d, handle);
    // libssh2 cuts what it is handed into write requests, sends them all and returns as soon as
    // the first is acknowledged; the bytes sent but not yet acknowledged must open the next
    // buffer it is handed, and only what follows them becomes new requests. Keeping at least a
    // window of unacknowledged and new bytes in the buffer keeps that many requests in flight
    // all along, where handing it one block at a time let the requests drain at every block.
    // The window grows while the link rewards it; a file smaller than the buffer needs no more
    // than its size.
    SftpWindow window(static_cast<std::size_t>(std::max(owner_buffer(false), kMinBuffer)));
    const auto room = [&] {
        const std::size_t full = 2 * window.size();
        return size >= 0 ? std::min(full, static_cast<std::size_t>(size) + 1) : full;
    };
    char* buffer = d.buffer_of(room());
    std::size_t capacity = room();
    std::size_t begin = 0; // first byte not yet acknowledged
    std::size_t end = 0;   // end of the bytes read from the file
    bool file_done = false;
    bool close_sent = false;
    std::int64_t done = 0;
    // The rest of the file is handed over with the close right behind its write requests, so
    // that their acknowledgements and the close's answer share one round trip: a small file
    // costs its open and one more. Each answer is still waited for and checked.
    const auto write_rest_and_close = [&]() -> ssize_t {
        close_sent = true;
        ssize_t acked = 0;
        if (!d.send_only([&] { return libssh2_sftp_write(handle, buffer + begin, end - begin); },
                         acked)) {
            return acked; // the socket was full, or the server answered already
        }
        if (!guard.close_behind_writes()) {
            throw FtpError("Fechamento do arquivo remoto respondido antes das gravações");
        }
        return libssh2_sftp_write(handle, buffer + begin, end - begin);
    };
    d.progress(size, done);
    for (;;) {
        if (!file_done && end - begin < window.size()) {
            // The bytes in flight move to the front only once less than a window is left
            // behind them, so each byte is moved about once, however large the window.
            if (capacity - end < window.size()) {
                std::memmove(buffer, buffer + begin, end - begin);
                end -= begin;
                begin = 0;
            }
            const std::size_t got = std::fread(buffer + end, 1, capacity - end, in);
            if (std::ferror(in) != 0) {
                throw FtpError("Erro ao ler o arquivo local");
            }
            end += got;
            file_done = std::feof(in) != 0;
        }
        if (begin == end) {
            break;
        }
        const ssize_t acked = file_done && !close_sent
                                  ? write_rest_and_close()
                                  : libssh2_sftp_write(handle, buffer + begin, end - begin);
        if (acked < 0) {
            d.fail();
        }
        begin += static_cast<std::size_t>(acked);
        done += acked;
        d.progress(size, done);
        if (!file_done && window.moved(done, size < 0 ? -1 : size - done)) {
            // The bytes in flight open the larger buffer as they opened this one.
            std::memmove(buffer, buffer + begin, end - begin);
            end -= begin;
            begin = 0;
            buffer = d.buffer_of(room(), end);
            capacity = room();
        }
    }
    // Some servers report a write they could not finish (a full disk, a quota) only when the
    // file is closed.
    if (!guard.close()) {
        d.fail("Fechamento do arquivo remoto");
    }
}

std::string TSFTPOmbClient::ChangeDir(const std::string& path) {
    Impl& d = *impl_;
    d.require_connected();
    const std::string folder = d.real_path(d.resolve(path));
    // Only a folder that can be listed becomes current; nothing hangs on its close, answered
    // with the next request.
    LIBSSH2_SFTP_HANDLE* handle = d.open(folder, 0, 0, LIBSSH2_SFTP_OPENDIR);
    d.close_later(handle);
    d.current_dir = folder;
    return folder;
}

std::string TSFTPOmbClient::CurrentDir() const {
    return impl_->connected ? impl_->current_dir : std::string();
}

void TSFTPOmbClient::DeleteFile(const std::string& name) {
    Impl& d = *impl_;
    d.require_connected();
    d.settle_close();
    const std::string path = d.resolve(name);
    if (libssh2_sftp_unlink_ex(d.sftp, path.c_str(), static_cast<unsigned int>(path.size())) != 0) {
        d.fail();
    }
}

void TSFTPOmbClient::RemoveDir(const std::string& name) {
    Impl& d = *impl_;
    d.require_connected();
    d.settle_close();
    const std::string path = d.resolve(name);
    if (libssh2_sftp_rmdir_ex(d.sftp, path.c_str(), static_cast<unsigned int>(path.size())) != 0) {
        d.fail();
    }
}

void TSFTPOmbClient::MakeDir(const std::string& name, int mode, bool recursive) {
    Impl& d = *impl_;
    d.require_connected();
    d.settle_close();
    const std::string path = d.resolve(name);
    const long rights = mode > 0 ? mode : 0755;
    if (recursive) {
        // Each parent in turn; one that exists already is no error.
        for (const auto& parent : parent_paths(path)) {
            libssh2_sftp_mkdir_ex(d.sftp, parent.c_str(), static_cast<unsigned int>(parent.size()),
                                  rights);
        }
    }
    if (libssh2_sftp_mkdir_ex(d.sftp, path.c_str(), static_cast<unsigned int>(path.size()),
                              rights) != 0) {
        d.fail();
    }
}

void TSFTPOmbClient::Rename(const std::string& old_name, const std::string& new_name) {
    Impl& d = *impl_;
    d.require_connected();
    d.settle_close();
    const std::string from = d.resolve(old_name);
    const std::string to = d.resolve(new_name);
    if (libssh2_sftp_rename_ex(d.sftp, from.c_str(), static_cast<unsigned int>(from.size()),
                               to.c_str(), static_cast<unsigned int>(to.size()),
                               LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC |
                                   LIBSSH2_SFTP_RENAME_NATIVE) != 0) {
        d.fail();
    }
}

} // namespace qorvex::transports
