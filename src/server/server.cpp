#include "server/server.h"

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <thread>

#include "platform/socket_shutdown.h"
#include "quorvanel/result_codes.h"
#include "server/api.h"
#include "server/folder_content_store.h"
#include "server/log.h"
#include "server/purge.h"
#include "server/sqlite_metadata_store.h"

namespace qorvex::server {

namespace {

using asio::ip::tcp;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reading and writing are the same for a bare socket and a TLS stream over one.
template <typename Stream>
class AsioChannel : public Channel {
public:
    template <typename... Args>
    explicit AsioChannel(Args&&... args) : stream_(std::forward<Args>(args)...) {}
    std::size_t read_some(char* data, std::size_t size) override {
        asio::error_code ec;
        std::size_t n = stream_.read_some(asio::buffer(data, size), ec);
        return ec ? 0 : n;
    }
    bool write_all(const char* data, std::size_t size) override {
        asio::error_code ec;
        asio::write(stream_, asio::buffer(data, size), ec);
        return !ec;
    }

protected:
    Stream stream_;
};

class PlainChannel final : public AsioChannel<tcp::socket> {
public:
    explicit PlainChannel(tcp::socket socket) : AsioChannel(std::move(socket)) {}
    bool handshake() override { return true; }
    void close() override {
        asio::error_code ec;
        stream_.shutdown(tcp::socket::shutdown_both, ec);
        stream_.close(ec);
    }
    void interrupt() override { platform::shutdown_socket(stream_.native_handle()); }
};

class TlsChannel final : public AsioChannel<asio::ssl::stream<tcp::socket>> {
public:
    TlsChannel(tcp::socket socket, asio::ssl::context& tls) : AsioChannel(std::move(socket), tls) {}
    bool handshake() override {
        asio::error_code ec;
        stream_.handshake(asio::ssl::stream_base::server, ec);
        return !ec;
    }
    void close() override {
        asio::error_code ec;
        // A peer that no longer reads cannot hold the thread here: the watchdog's interrupt
        // also ends a stuck close_notify.
        stream_.shutdown(ec);
        stream_.lowest_layer().close(ec);
    }
    void interrupt() override { platform::shutdown_socket(stream_.lowest_layer().native_handle()); }
};

struct Connection {
    std::unique_ptr<Channel> channel;
    std::string peer;
    std::atomic<std::int64_t> activity{0};
    std::atomic<bool> done{false};
    std::atomic<bool> interrupted{false};
};

} // namespace

struct Server::Impl {
    explicit Impl(ServerOptions o)
        : options(std::move(o)),
          meta((std::filesystem::path(options.data_dir) / "quorvanel.db").string()),
          content(std::filesystem::path(options.data_dir) / "content"),
          sessions(std::chrono::seconds(options.session_idle_seconds), std::chrono::hours(12)),
          api(meta, content, sessions, throttle), tls(asio::ssl::context::tls_server), acceptor(io),
          signals(io, SIGINT, SIGTERM), watchdog(io), purge_timer(io) {}

    int run();
    void accept();
    void serve(const std::shared_ptr<Connection>& connection);
    void refuse_busy(const std::shared_ptr<Connection>& connection);
    HeadStatus read_head(Connection& c, std::string& buffer, HttpRequest& request);
    void watch();
    void schedule_purge(std::chrono::seconds after);

    ServerOptions options;
    SqliteMetadataStore meta;
    FolderContentStore content;
    SessionTable sessions;
    LogonThrottle throttle;
    Api api;
    asio::io_context io;
    // Connection sockets live here, in a context nobody runs: their threads use blocking calls,
    // and a socket registered with io would wake the accepting thread on every arriving packet.
    asio::io_context connection_io;
    asio::ssl::context tls;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    asio::steady_timer watchdog;
    asio::steady_timer purge_timer;

    std::mutex mutex;
    std::condition_variable all_done;
    std::list<std::shared_ptr<Connection>> connections;
    std::atomic<bool> stopping{false};
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Server::~Server() = default;
int Server::run() {
    return impl_->run();
}

int Server::Impl::run() {
    set_log_quiet(options.quiet);
    if (!meta.ok() || !content.ok()) {
        log_line("cannot open the store in " + options.data_dir);
        return 1;
    }
    if (auto swept = content.sweep(meta.content_ids()); swept > 0) {
        log_line("removed " + std::to_string(swept) + " leftover content files");
    }
    if (!options.plain) {
        asio::error_code ec;
        tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1);
        tls.use_certificate_chain_file(options.cert_file, ec);
        if (!ec) {
            tls.use_private_key_file(options.key_file, asio::ssl::context::pem, ec);
        }
        if (ec) {
            log_line("cannot load certificate or key: " + ec.message());
            return 1;
        }
    }
    asio::error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address(options.address),
                           static_cast<unsigned short>(options.port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        log_line("cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " +
                 ec.message());
        return 1;
    }
    int port = acceptor.local_endpoint().port();
    log_line(std::string("listening on ") + options.address + ":" + std::to_string(port) +
             (options.plain ? " (plain HTTP)" : " (TLS)"));
    if (!options.port_file.empty()) {
        // Written under a temporary name and renamed, so a reader never sees half a number.
        std::string temp = options.port_file + ".tmp";
        std::ofstream(temp) << port << "\n";
        std::filesystem::rename(temp, options.port_file, ec);
    }
    signals.async_wait([this](const asio::error_code&, int) {
        stopping = true;
        asio::error_code ignored;
        acceptor.close(ignored);
        watchdog.cancel();
        purge_timer.cancel();
    });
    accept();
    watch();
    schedule_purge(std::chrono::seconds(0));
    io.run();

    // Stop: wake every connection and wait for its thread.
    std::unique_lock lock(mutex);
    for (auto& c : connections) {
        c->interrupted = true;
        c->channel->interrupt();
    }
    all_done.wait_for(lock, std::chrono::seconds(10), [this] { return connections.empty(); });
    log_line("stopped");
    return 0;
}

void Server::Impl::accept() {
    acceptor.async_accept(connection_io, [this](const asio::error_code& ec, tcp::socket socket) {
        if (stopping) {
            return;
        }
        if (!ec) {
            auto connection = std::make_shared<Connection>();
            asio::error_code peer_ec;
            auto remote = socket.remote_endpoint(peer_ec);
            connection->peer = peer_ec ? "?" : remote.address().to_string();
            socket.set_option(tcp::no_delay(true), peer_ec);
            if (options.plain) {
                connection->channel = std::make_unique<PlainChannel>(std::move(socket));
            } else {
                connection->channel = std::make_unique<TlsChannel>(std::move(socket), tls);
            }
            connection->activity = now_ms();
            std::size_t count = 0;
            {
                std::lock_guard lock(mutex);
                connections.push_back(connection);
                count = connections.size();
            }
            std::thread([this, connection, count] {
                if (count > static_cast<std::size_t>(options.max_connections)) {
                    refuse_busy(connection);
                } else {
                    serve(connection);
                }
                connection->channel->close();
                std::lock_guard lock(mutex);
                connections.remove(connection);
                all_done.notify_all();
            }).detach();
        }
        accept();
    });
}

HeadStatus Server::Impl::read_head(Connection& c, std::string& buffer, HttpRequest& request) {
    char chunk[16384];
    for (;;) {
        std::size_t head_size = 0;
        std::string problem;
        auto status = parse_request_head(buffer, request, head_size, problem);
        if (status == HeadStatus::complete) {
            buffer.erase(0, head_size);
            return status;
        }
        if (status == HeadStatus::bad) {
            log_line("malformed request from " + c.peer + ": " + problem);
            return status;
        }
        std::size_t n = c.channel->read_some(chunk, sizeof chunk);
        if (n == 0) {
            return HeadStatus::incomplete;
        }
        c.activity = now_ms();
        buffer.append(chunk, n);
    }
}

void Server::Impl::serve(const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    if (!c.channel->handshake()) {
        log_line("TLS handshake with " + c.peer + " failed");
        return;
    }
    std::string buffer;
    while (!stopping) {
        HttpRequest request;
        auto status = read_head(c, buffer, request);
        if (status == HeadStatus::incomplete) {
            return;
        }
        if (status == HeadStatus::bad) {
            ResponseWriter(*c.channel, false, c.activity).code(quorvanel::rc::bad_data);
            return;
        }
        BodyReader body(*c.channel, buffer, request, c.activity);
        ResponseWriter response(*c.channel, request.keep_alive && !stopping, c.activity);
        try {
            api.handle(request, body, response, c.peer);
        } catch (const std::exception& e) {
            log_line("request from " + c.peer + " failed: " + e.what());
            if (!response.sent()) {
                response.close_after();
                response.code(quorvanel::rc::exception);
            }
            return;
        }
        if (!response.keep_alive() || !body.finished()) {
            return;
        }
    }
}

void Server::Impl::refuse_busy(const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    log_line("too many connections: refusing " + c.peer);
    if (!c.channel->handshake()) {
        return;
    }
    std::string buffer;
    HttpRequest request;
    if (read_head(c, buffer, request) == HeadStatus::complete) {
        ResponseWriter(*c.channel, false, c.activity).code(quorvanel::rc::too_many_connections);
    }
}

void Server::Impl::watch() {
    watchdog.expires_after(std::chrono::seconds(1));
    watchdog.async_wait([this](const asio::error_code& ec) {
        if (ec || stopping) {
            return;
        }
        auto limit = static_cast<std::int64_t>(options.idle_seconds) * 1000;
        auto now = now_ms();
        std::lock_guard lock(mutex);
        for (auto& c : connections) {
            if (!c->interrupted && now - c->activity > limit) {
                c->interrupted = true;
                c->channel->interrupt();
            }
        }
        watch();
    });
}

void Server::Impl::schedule_purge(std::chrono::seconds after) {
    purge_timer.expires_after(after);
    purge_timer.async_wait([this](const asio::error_code& ec) {
        if (ec || stopping) {
            return;
        }
        auto counts =
            run_purge(meta, content, options.purge_days, options.content_days, unix_now());
        if (counts.purged > 0 || counts.discarded > 0) {
            log_line("purge: " + std::to_string(counts.purged) + " files purged, " +
                     std::to_string(counts.discarded) + " contents discarded");
        }
        schedule_purge(std::chrono::hours(1));
    });
}

} // namespace qorvex::server
