#include "server/server.h"

#include <algorithm>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <list>
#include <openssl/ssl.h>

#include "platform/file_info.h"
#include "platform/process_limits.h"
#include "platform/service_notify.h"
#include "platform/sysinfo.h"
#include "server/address_ranges.h"
#include "server/api.h"
#include "server/connection.h"
#include "server/folder_content_store.h"
#include "server/listing_waits.h"
#include "server/log.h"
#include "server/metrics_listener.h"
#include "server/pg_commit_listener.h"
#include "server/pg_db.h"
#include "server/postgres_metadata_store.h"
#include "server/purge.h"
#include "server/readiness.h"
#include "server/service_metrics.h"
#include "server/store_choice.h"
#include "server/transport.h"
#include "server/worker_pool.h"

namespace qorvex::server {

namespace {

using asio::ip::tcp;

// Connections over the limit that still get their 104 answered; beyond these they are closed
// as soon as they are accepted, before a handshake or a buffer is spent on them.
constexpr std::size_t refusal_slots = 16;
// Descriptors kept back from connections for the store, the log and the purge.
constexpr std::uint64_t reserved_descriptors = 64;

bool out_of_resources(const asio::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
           ec == asio::error::no_memory || ec == std::errc::too_many_files_open_in_system;
}

} // namespace

struct Server::Impl {
    Impl(ServerOptions o, std::unique_ptr<MetadataStore> m)
        : options(std::move(o)), meta(std::move(m)),
          content(std::filesystem::path(options.data_dir) / "content"),
          sessions(meta->session_store(std::chrono::seconds(options.session_idle_seconds),
                                       std::chrono::hours(12))),
          throttle(meta->logon_throttle()), api(*meta, content, *sessions, *throttle),
          readiness([this] { return probe(); }), workers(static_cast<std::size_t>(options.workers)),
          listings(static_cast<std::size_t>(options.max_waiting_listings)),
          host(io, workers, api, std::chrono::seconds(options.idle_seconds),
               std::chrono::seconds(options.head_seconds)),
          signals(io, SIGINT, SIGTERM), reload_signal(io, SIGHUP), purge_timer(io), drain_timer(io),
          recheck_timer(io),
          // A scraper sends its head at once: a peer that dawdles is let go sooner than on the
          // API.
          metrics(
              io, [this] { return render_metrics(); },
              std::chrono::seconds(std::min(options.head_seconds, 5))) {
        std::string ignored;
        for (const std::string& source : options.proxy_from) {
            balancers.add(source, ignored);
        }
    }

    int run();
    // "" when the content folder takes files and the metadata store answers; else why not.
    std::string probe();
    std::unique_ptr<asio::ssl::context> load_certificate();
    void wait_for_reload();
    bool listen();
    bool listen_for_metrics();
    std::string render_metrics();
    void write_port_file();
    void limit_connections();
    struct Listener {
        explicit Listener(asio::io_context& io) : acceptor(io), pause(io) {}
        tcp::acceptor acceptor;
        // Waits out a shortage of descriptors or memory before this address accepts again.
        asio::steady_timer pause;
    };
    void accept(Listener& listener);
    // proxied: the peer is a trusted balancer, which names the client in a PROXY header.
    void admit(tcp::socket socket, const std::string& peer, bool proxied);
    void schedule_purge(std::chrono::seconds after);
    void offer_listing_waits();
    void schedule_recheck();
    std::chrono::milliseconds sweep_age() const;
    void wait_for_stop();
    void begin_drain();
    void watch_drain(std::chrono::steady_clock::time_point limit);
    void stop_now();

    ServerOptions options;
    const std::chrono::steady_clock::time_point started_at = std::chrono::steady_clock::now();
    std::unique_ptr<MetadataStore> meta;
    FolderContentStore content;
    std::unique_ptr<SessionStore> sessions;
    std::unique_ptr<LogonThrottle> throttle;
    Api api;
    // Uses meta and content, so it goes before them.
    Readiness readiness;
    // Replaced whole on SIGHUP; a connection keeps the context it began with (OpenSSL counts
    // its references), so a renewed certificate never cuts a transfer.
    std::unique_ptr<asio::ssl::context> tls;
    WorkerPool workers;
    // Outlives io, whose connections may still be held in it at the end.
    ListingWaits listings;
    // Outlives io: connections still in io's queues at the end count themselves out here.
    ConnectionHost host;
    asio::io_context io;
    std::list<Listener> listeners;
    asio::signal_set signals;
    asio::signal_set reload_signal;
    asio::steady_timer purge_timer;
    asio::steady_timer drain_timer;
    // Where commits elsewhere are not heard, held listings look again at each tick.
    asio::steady_timer recheck_timer;
    MetricsListener metrics;
    // Peers whose connections begin with a PROXY header (checked with the options).
    AddressRanges balancers;
    LogLimiter busy_log;
    LogLimiter accept_log;
    // Hears the commits of every instance on a shared database; goes first, as it uses meta and
    // listings.
    std::unique_ptr<PgCommitListener> commit_listener;
};

// Below this the content folder takes no upload of any size worth the name.
constexpr std::uint64_t min_free_bytes = 1 << 20;

// A database connection per worker is more than a shared server should give one instance.
constexpr std::size_t max_database_connections = 16;

Server::Server(ServerOptions options)
    : quiet_(options.quiet), password_visible_(options.database_password_visible) {
    // pg_stat_activity then tells the instances on a shared database apart.
    std::string name = "quorvaneld " + platform::host_name();
    if (!options.listen.empty() && options.listen.front().port != 0) {
        name += " " + options.listen.front().address + ":" +
                std::to_string(options.listen.front().port);
    }
    set_pg_application_name(name + " pid " + std::to_string(platform::process_id()));
    auto meta = open_metadata_store(
        options.data_dir, options.database,
        std::min(static_cast<std::size_t>(options.workers), max_database_connections),
        store_error_);
    if (meta) {
        impl_ = std::make_unique<Impl>(std::move(options), std::move(meta));
    }
}
Server::~Server() = default;
int Server::run() {
    set_log_quiet(quiet_);
    if (password_visible_) {
        log_warning("the --database string on the command line holds a password, which every "
                    "local user can read in the process list; give the string as database in the "
                    "configuration file and the password in a password file (PGPASSFILE) or a "
                    "service file (PGSERVICEFILE)");
    }
    if (!impl_) {
        log_line(store_error_);
        return 1;
    }
    return impl_->run();
}

std::string Server::Impl::probe() {
    const auto root = std::filesystem::path(options.data_dir) / "content";
    if (!platform::folder_writable((root / "tmp").string()) ||
        !platform::folder_writable((root / "objects").string())) {
        return "content folder not usable";
    }
    // An upload that cannot be written is answered 92: the balancer should send it elsewhere.
    if (auto free = platform::free_bytes((root / "tmp").string()); free && *free < min_free_bytes) {
        return "content folder full";
    }
    try {
        return meta->unready_reason();
    } catch (const StoreUnavailable& e) {
        return std::string("database failure: ") + e.what();
    }
}

std::unique_ptr<asio::ssl::context> Server::Impl::load_certificate() {
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    asio::error_code ec;
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                         asio::ssl::context::no_tlsv1_1);
    // An idle connection then keeps no record buffers: thousands of them stay cheap.
    SSL_CTX_set_mode(context->native_handle(), SSL_MODE_RELEASE_BUFFERS);
    // TLS 1.2 with forward secrecy and authenticated encryption only: the CBC suites' padding
    // and MAC-then-encrypt have broken too often. TLS 1.3 has only such suites.
    if (SSL_CTX_set_cipher_list(context->native_handle(),
                                "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305") != 1) {
        log_error("cannot set the TLS 1.2 suites");
        return nullptr;
    }
    context->use_certificate_chain_file(options.cert_file, ec);
    if (!ec) {
        context->use_private_key_file(options.key_file, asio::ssl::context::pem, ec);
    }
    if (ec) {
        log_error("cannot load certificate or key: " + ec.message());
        return nullptr;
    }
    return context;
}

// SIGHUP: the certificate and key are read again from the same files; a pair that does not load
// (a half-renewed file, a key that does not match) leaves the one in use.
void Server::Impl::wait_for_reload() {
    reload_signal.async_wait([this](const asio::error_code& ec, int) {
        if (ec || host.stopping) {
            return;
        }
        platform::notify_service_status("reloading the certificate");
        if (options.plain) {
            log_line("SIGHUP: plain HTTP, no certificate to reload");
        } else if (auto fresh = load_certificate()) {
            tls = std::move(fresh);
            log_line("certificate reloaded from " + options.cert_file);
        } else {
            log_error("certificate not reloaded; the previous one stays in use");
        }
        platform::notify_service_status("serving");
        wait_for_reload();
    });
}

void Server::Impl::limit_connections() {
    std::uint64_t descriptors = platform::raise_open_files_limit();
    auto wanted = static_cast<std::uint64_t>(options.max_connections);
    if (descriptors > 0 && descriptors < wanted + reserved_descriptors) {
        auto allowed = descriptors > 2 * reserved_descriptors ? descriptors - reserved_descriptors
                                                              : descriptors / 2;
        options.max_connections = static_cast<int>(std::max<std::uint64_t>(allowed, 1));
        log_warning("open-files limit " + std::to_string(descriptors) + ": at most " +
                    std::to_string(options.max_connections) + " connections");
    }
}

int Server::Impl::run() {
    set_log_quiet(options.quiet);
    platform::ignore_broken_pipe();
    platform::map_large_blocks(std::size_t{1} << 20);
    if (!content.ok()) {
        log_error("cannot open the store in " + options.data_dir);
        return 1;
    }
    if (!options.plain && !(tls = load_certificate())) {
        return 1;
    }
    limit_connections();
    // The checked build's type checker needs a descriptor of its own the first time it looks at
    // an error category; it looks here, while there are some, and not when the accept errors of
    // a process out of descriptors come for real.
    [[maybe_unused]] const bool warmed = out_of_resources(asio::error::no_descriptors);
    if (!listen() || !listen_for_metrics()) {
        return 1;
    }
    write_port_file();
    host.readiness = &readiness;
    readiness.probe_now();
    wait_for_stop();
    wait_for_reload();
    for (Listener& listener : listeners) {
        accept(listener);
    }
    if (options.metrics.port != 0) {
        metrics.start();
    }
    schedule_purge(std::chrono::seconds(0));
    offer_listing_waits();
    platform::notify_service_ready();
    for (;;) {
        try {
            io.run();
            break;
        } catch (const std::exception& e) {
            // A handler that ran out of memory: its connection is gone, the others are served.
            log_warning("connection dropped: " + std::string(e.what()));
        }
    }

    // Stop: requests still in progress (a second signal, or the drain limit) are woken (their
    // sockets shut down) and finish; connections waiting for a request are simply closed with
    // the I/O context.
    host.stopping = true;
    listings.close();
    asio::error_code ignored;
    for (Listener& listener : listeners) {
        listener.acceptor.close(ignored);
    }
    metrics.close();
    host.wake_busy();
    workers.stop();
    commit_listener.reset();
    log_line("stopped");
    return 0;
}

// The first SIGTERM or SIGINT drains: no new connection or request, transfers in progress
// finish, and the process ends once none is left or the drain limit passes. The second ends it
// at once.
void Server::Impl::wait_for_stop() {
    signals.async_wait([this](const asio::error_code& ec, int) {
        if (ec) {
            return;
        }
        if (host.draining) {
            log_line("second stop signal: ending now");
            stop_now();
            return;
        }
        begin_drain();
        wait_for_stop();
    });
}

void Server::Impl::begin_drain() {
    platform::notify_service_stopping();
    host.draining = true;
    readiness.drain();
    asio::error_code ignored;
    for (Listener& listener : listeners) {
        listener.acceptor.close(ignored);
        listener.pause.cancel();
    }
    host.close_idle();
    listings.close();
    log_line("draining: " + std::to_string(host.live + host.refusing) +
             " connections open, waiting up to " + std::to_string(options.drain_seconds) + " s");
    watch_drain(std::chrono::steady_clock::now() + std::chrono::seconds(options.drain_seconds));
}

void Server::Impl::watch_drain(std::chrono::steady_clock::time_point limit) {
    if (host.live == 0 && host.refusing == 0) {
        log_line("drained");
        stop_now();
        return;
    }
    if (std::chrono::steady_clock::now() >= limit) {
        log_warning("drain limit reached: cutting " + std::to_string(host.live) + " connections");
        stop_now();
        return;
    }
    drain_timer.expires_after(std::chrono::milliseconds(100));
    drain_timer.async_wait([this, limit](const asio::error_code& ec) {
        if (!ec) {
            watch_drain(limit);
        }
    });
}

void Server::Impl::offer_listing_waits() {
    if (options.listing_wait_seconds <= 0) {
        return;
    }
    api.offer_listing_wait(std::chrono::seconds(options.listing_wait_seconds));
    api.on_file_committed([this](std::int64_t context_id, const std::string& recipient) {
        listings.file_committed(context_id, recipient);
    });
    host.listings = &listings;
    if (auto* shared = dynamic_cast<PostgresMetadataStore*>(meta.get())) {
        commit_listener = std::make_unique<PgCommitListener>(
            options.notify_database.empty() ? options.database : options.notify_database,
            [this](std::int64_t context_id, const std::string& recipient) {
                listings.file_committed(context_id, recipient);
            },
            [shared](const std::string& payload) { return shared->notify(payload); });
        schedule_recheck();
    }
}

void Server::Impl::schedule_recheck() {
    recheck_timer.expires_after(std::chrono::seconds(2));
    recheck_timer.async_wait([this](const asio::error_code& ec) {
        if (ec || host.stopping || host.draining) {
            return;
        }
        if (!commit_listener->hearing()) {
            listings.recheck_all();
        }
        schedule_recheck();
    });
}

void Server::Impl::stop_now() {
    host.stopping = true;
    io.stop();
}

bool Server::Impl::listen() {
    for (const ListenAddress& listen : options.listen) {
        const std::string where = listen.address + ":" + std::to_string(listen.port);
        asio::error_code ec;
        tcp::endpoint endpoint(asio::ip::make_address(listen.address),
                               static_cast<unsigned short>(listen.port));
        tcp::acceptor& acceptor = listeners.emplace_back(io).acceptor;
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) {
            acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        }
        if (!ec && endpoint.address().is_v6()) {
            // "[::]:PORT" beside "0.0.0.0:PORT" must not collide on the IPv4 side.
            acceptor.set_option(asio::ip::v6_only(true), ec);
        }
        if (!ec) {
            acceptor.bind(endpoint, ec);
        }
        if (!ec) {
            acceptor.listen(asio::socket_base::max_listen_connections, ec);
        }
        if (ec) {
            log_error("cannot listen on " + where + ": " + ec.message());
            return false;
        }
        log_line("listening on " + listen.address + ":" +
                 std::to_string(acceptor.local_endpoint().port()) +
                 (options.plain ? " (plain HTTP)" : " (TLS)"));
    }
    return true;
}

// A listener of its own: the API's limits, its refusals and its drain never keep the figures
// from being read, and the figures never travel on the API's port.
bool Server::Impl::listen_for_metrics() {
    if (options.metrics.port == 0) {
        return true;
    }
    std::string error;
    if (!metrics.listen(options.metrics, error)) {
        log_error(error);
        return false;
    }
    log_line("metrics on " + options.metrics.address + ":" + std::to_string(metrics.port()) +
             " (plain HTTP)");
    return true;
}

std::string Server::Impl::render_metrics() {
    ServiceMetrics::State state;
    state.connections = host.live;
    state.refusing = host.refusing;
    state.waiting_listings = listings.held();
    state.draining = host.draining;
    state.ready = readiness.answer().ready;
    return service_metrics().render(state);
}

// The first address's port, for tests and scripts that start the server on port 0.
void Server::Impl::write_port_file() {
    if (options.port_file.empty() || listeners.empty()) {
        return;
    }
    // Written under a temporary name and renamed, so a reader never sees half a number.
    const std::string temp = options.port_file + ".tmp";
    std::ofstream(temp) << listeners.front().acceptor.local_endpoint().port() << "\n";
    asio::error_code ec;
    std::filesystem::rename(temp, options.port_file, ec);
}

void Server::Impl::accept(Listener& listener) {
    listener.acceptor.async_accept(
        io, [this, &listener](const asio::error_code& ec, tcp::socket socket) {
            if (host.draining || ec == asio::error::operation_aborted) {
                return;
            }
            if (ec) {
                if (!out_of_resources(ec)) {
                    accept(listener);
                    return;
                }
                // The connection stays in the backlog until descriptors or memory come back.
                accept_log.note("cannot accept a connection: " + ec.message());
                listener.pause.expires_after(std::chrono::milliseconds(100));
                listener.pause.async_wait([this, &listener](const asio::error_code& wait_ec) {
                    if (!wait_ec && !host.draining) {
                        accept(listener);
                    }
                });
                return;
            }
            std::string peer = "?";
            try {
                asio::error_code peer_ec;
                auto remote = socket.remote_endpoint(peer_ec);
                bool proxied = false;
                if (!peer_ec) {
                    peer = remote.address().to_string();
                    proxied = balancers.contains(remote.address());
                }
                admit(std::move(socket), peer, proxied);
            } catch (const std::exception& e) {
                accept_log.note("refused " + peer + ": " + e.what());
            }
            accept(listener);
        });
}

void Server::Impl::admit(tcp::socket socket, const std::string& peer, bool proxied) {
    bool refusing = host.live >= static_cast<std::size_t>(options.max_connections);
    if (refusing && host.refusing >= refusal_slots) {
        busy_log.note("too many connections: closed " + peer + " at once");
        return;
    }
    if (refusing) {
        busy_log.note("too many connections: refusing " + peer);
    }
    auto transport = options.plain ? plain_transport(std::move(socket))
                                   : tls_transport(std::move(socket), tls->native_handle());
    std::make_shared<Connection>(host, std::move(transport), peer, refusing, proxied)->start();
}

// The upkeep's first run comes as the instance starts serving, and the sweep in it is the
// start-up sweep: once among the instances of a store (the job's hour), after listening, and
// bounded. On a folder other instances share, what is younger than the safe age may be theirs.
// Alone on its store, nothing but this process writes the folder: what was written before it
// started is a crash's leftover whatever its age.
std::chrono::milliseconds Server::Impl::sweep_age() const {
    const auto safe = safe_sweep_age(options.idle_seconds, options.head_seconds);
    if (meta->shared_by_instances()) {
        return safe;
    }
    // At least a millisecond: no age at all would take what this process writes now.
    const auto running = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started_at);
    return std::clamp<std::chrono::milliseconds>(running, std::chrono::milliseconds(1), safe);
}

void Server::Impl::schedule_purge(std::chrono::seconds after) {
    purge_timer.expires_after(after);
    purge_timer.async_wait([this](const asio::error_code& ec) {
        // A draining instance starts nothing new; another instance takes the next run.
        if (ec || host.stopping || host.draining) {
            return;
        }
        // Disk and database work: never on the I/O thread.
        workers.post([this] {
            try {
                run_hourly_purge(*meta, content, options.purge_days, options.content_days,
                                 sweep_age(), unix_now);
            } catch (const std::exception& e) {
                log_error("purge failed: " + std::string(e.what()));
            }
        });
        schedule_purge(std::chrono::minutes(1));
    });
}

} // namespace qorvex::server
