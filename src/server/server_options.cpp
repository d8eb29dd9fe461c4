/*
 * Turns the words of the command line and of an optional configuration file into one checked
 * ServerOptions. parse_server_options takes --config out of the words, then runs apply_arguments
 * once for the file's options and once for the rest of the command line, so the later layer writes
 * over the earlier and the struct's defaults lie beneath both. Single values are checked as they
 * are read, but check_options runs only after both layers, because a rule may join a value from
 * the file with one from the command line. The first failure ends the parse with error set.
 */
#include "server/server_options.h"

#include <asio/ip/address.hpp>
#include <filesystem>

#include "server/address_ranges.h"
#include "server/pg_db.h"
#include "server/server_config_file.h"

namespace qorvex::server {

namespace {

// Accepts text only when the whole of it is a number from min to max, both included. stol stops at
// the first character it cannot use, so "80x" uses 2 of 3 characters and is refused; empty text or
// a number too large for long makes it throw, which also ends as false. out keeps its old value on
// failure.
bool to_int(const std::string& text, int min, int max, int& out) {
    try {
        std::size_t used = 0;
        long value = std::stol(text, &used);
        if (used != text.size() || value < min || value > max) {
            return false;
        }
        out = static_cast<int>(value);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The defaults quoted here repeat the initial values of ServerOptions, such as 7443, 30 days and
// 10000 connections, so a change to one needs the same change in the other.
std::string server_usage() {
    return "usage: quorvaneld [--config FILE] [OPTION...]\n"
           "       quorvaneld --data DIR [--listen ADDR:PORT] --cert FILE --key FILE [OPTION...]\n"
           "       quorvaneld admin --data DIR COMMAND ...   (quorvaneld admin --help)\n"
           "The Quorvanel file-exchange service, in the foreground.\n"
           "\n"
           "  --config FILE           settings file (key = value, keys named as the options);\n"
           "                          /etc/quorvaneld/quorvaneld.conf when neither it nor\n"
           "                          --data is given; options given here override it\n"
           "  --data DIR              store folder (metadata database and file contents)\n"
           "  --database CONNINFO     keep the metadata in this PostgreSQL database (libpq\n"
           "                          string or URI; better in the configuration file, with\n"
           "                          the password in a password or service file)\n"
           "  --listen ADDR:PORT      address to listen on, repeatable (default 127.0.0.1:7443;\n"
           "                          [v6]:PORT)\n"
           "  --cert FILE, --key FILE TLS certificate chain and private key (PEM)\n"
           "  --plain                 plain HTTP, allowed only on a loopback address\n"
           "  --purge-days N          remove files waiting longer than N days (0: never)\n"
           "  --content-days N        keep delivered contents N days (default 30)\n"
           "  --max-connections N     connections at once (default 10000)\n"
           "  --idle-seconds N        close a connection idle this long (default 60)\n"
           "  --head-seconds N        time for a request head once begun (default 20)\n"
           "  --workers N             request threads (default 32)\n"
           "  --session-minutes N     end a logon idle this long (default 30)\n"
           "  --drain-seconds N       on SIGTERM, let transfers in progress run this long\n"
           "                          (default 30); a second SIGTERM stops at once\n"
           "  --listing-wait-seconds N  let a listing that finds nothing wait this long for a\n"
           "                          file (default 25; 0: answer at once)\n"
           "  --max-waiting-listings N  listings waiting at once (default 1000)\n"
           "  --notify-database CONNINFO  connection that hears the files other instances\n"
           "                          store (default: --database; must reach PostgreSQL\n"
           "                          itself, not a transaction-mode pooler)\n"
           "  --proxy-from LIST       balancers (addresses or ADDR/BITS, comma-separated,\n"
           "                          repeatable) whose connections begin with a PROXY header\n"
           "  --metrics [ADDR:]PORT   serve metrics (GET /metrics, plain HTTP) there; on\n"
           "                          127.0.0.1 when no address is named (default: off)\n"
           "  --port-file FILE        write the bound port there once listening\n"
           "  --quiet                 write no log lines\n"
           "  --help, --version       this text, or the version, and exit\n"
           "\n"
           "SIGHUP reloads the certificate and key; SIGTERM drains and stops. See quorvaneld(8) "
           "and\n"
           "quorvaneld.conf(5).\n";
}

namespace {

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:7443" gives port
// 7443 and, without the brackets, "::1". Port 0 passes, and the address itself is not examined:
// ":7443" succeeds with an empty address, which check_options then refuses.
bool parse_listen(const std::string& text, ListenAddress& out) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || !to_int(text.substr(colon + 1), 0, 65535, out.port)) {
        return false;
    }
    out.address = text.substr(0, colon);
    if (out.address.size() > 2 && out.address.front() == '[' && out.address.back() == ']') {
        out.address = out.address.substr(1, out.address.size() - 2);
    }
    return true;
}

// One layer of settings (the file's, then the command line's) over what `o` holds already.
bool apply_arguments(const std::vector<std::string>& args, ServerOptions& o, std::string& error) {
    // Local to one call, so the first --listen of a layer drops the addresses of the layer below
    // and later ones add to it. With two addresses in the file and one on the command line, only
    // the command line's is left.
    bool listen_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value and moves i onto it, so the loop goes on after
        // the pair. a was bound before the move and still names the option in the messages.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto number = [&](int min, int max, int& out) {
            std::string text;
            if (!value(text)) {
                return false;
            }
            if (!to_int(text, min, max, out)) {
                error = a + ": bad number " + text;
                return false;
            }
            return true;
        };
        bool ok = true;
        if (a == "--data") {
            ok = value(o.data_dir);
        } else if (a == "--database") {
            ok = value(o.database);
        } else if (a == "--listen") {
            std::string text;
            ListenAddress address;
            if (!value(text)) {
                return false;
            }
            if (!parse_listen(text, address)) {
                error = "--listen wants ADDR:PORT";
                return false;
            }
            if (!listen_given) {
                o.listen.clear();
                listen_given = true;
            }
            o.listen.push_back(address);
        } else if (a == "--cert") {
            ok = value(o.cert_file);
        } else if (a == "--key") {
            ok = value(o.key_file);
        } else if (a == "--plain") {
            o.plain = true;
        } else if (a == "--purge-days") {
            ok = number(0, 100000, o.purge_days);
        } else if (a == "--content-days") {
            ok = number(0, 100000, o.content_days);
        } else if (a == "--max-connections") {
            ok = number(1, 1000000, o.max_connections);
        } else if (a == "--idle-seconds") {
            ok = number(1, 86400, o.idle_seconds);
        } else if (a == "--head-seconds") {
            ok = number(1, 3600, o.head_seconds);
        } else if (a == "--workers") {
            ok = number(1, 1024, o.workers);
        } else if (a == "--session-minutes") {
            int minutes = 30;
            ok = number(1, 10080, minutes);
            // Kept in seconds: 45 minutes become 2700. If number refused the value, what is
            // written here does not matter, since ok then ends the parse.
            o.session_idle_seconds = minutes * 60;
        } else if (a == "--proxy-from") {
            std::string text;
            if (!value(text)) {
                return false;
            }
            auto words = split_addresses(text);
            // Adds to the list where --listen replaces it, so balancers named on the command line
            // join those of the file. The form of each entry is checked later, in check_options.
            o.proxy_from.insert(o.proxy_from.end(), words.begin(), words.end());
        } else if (a == "--drain-seconds") {
            ok = number(0, 86400, o.drain_seconds);
        } else if (a == "--listing-wait-seconds") {
            ok = number(0, 3600, o.listing_wait_seconds);
        } else if (a == "--max-waiting-listings") {
            ok = number(1, 1000000, o.max_waiting_listings);
        } else if (a == "--notify-database") {
            ok = value(o.notify_database);
        } else if (a == "--metrics") {
            std::string text;
            if (!value(text)) {
                return false;
            }
            ListenAddress address{"127.0.0.1", 0};
            if (text.find(':') == std::string::npos
                    ? !to_int(text, 1, 65535, address.port)
                    : !parse_listen(text, address) || address.port == 0) {
                error = "--metrics wants PORT or ADDR:PORT";
                return false;
            }
            o.metrics = address;
        } else if (a == "--port-file") {
            ok = value(o.port_file);
        } else if (a == "--quiet") {
            o.quiet = true;
        } else {
            error = "unknown argument " + a;
            return false;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool check_options(const ServerOptions& o, std::string& error) {
    if (o.data_dir.empty()) {
        error = "--data is required (or data = DIR in the configuration file)";
        return false;
    }
    for (const ListenAddress& listen : o.listen) {
        asio::error_code ec;
        // make_address reads numeric addresses only and looks up no names, so "localhost" is
        // refused here.
        auto address = asio::ip::make_address(listen.address, ec);
        if (ec) {
            error = "bad listen address " + listen.address;
            return false;
        }
        if (o.plain && !address.is_loopback()) {
            error = "--plain is only allowed on a loopback address";
            return false;
        }
    }
    if (o.metrics.port != 0) {
        asio::error_code ec;
        auto metrics = asio::ip::make_address(o.metrics.address, ec);
        if (ec) {
            error = "bad metrics address " + o.metrics.address;
            return false;
        }
        for (const ListenAddress& listen : o.listen) {
            // ec needs no test this time, as the loop above has already parsed the same address.
            auto api = asio::ip::make_address(listen.address, ec);
            // Two listeners clash on a port when their addresses are equal or when either stands
            // for all addresses of the machine. Different ports pass whatever the addresses are.
            if (listen.port == o.metrics.port &&
                (api == metrics || api.is_unspecified() || metrics.is_unspecified())) {
                error = "--metrics must not share the port of a --listen address";
                return false;
            }
        }
    }
    // Built only to have each entry parsed, and dropped on return; proxy_from itself stays as
    // text.
    AddressRanges balancers;
    for (const std::string& source : o.proxy_from) {
        if (!balancers.add(source, error)) {
            error = "--proxy-from: " + error;
            return false;
        }
    }
    if (!o.plain && (o.cert_file.empty() || o.key_file.empty())) {
        error = "--cert and --key are required (or --plain on loopback)";
        return false;
    }
    return true;
}

} // namespace

// Looks for --config wherever it stands before applying anything, because the file has to lie
// under the command line's options. When it is repeated, the last one counts. On false, o may
// already hold some of the settings.
bool parse_server_options(const std::vector<std::string>& args, ServerOptions& o,
                          std::string& error, const std::string& default_config) {
    std::string config;
    bool data_given = false;
    std::vector<std::string> command_line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size()) {
                error = "--config needs a value";
                return false;
            }
            config = args[++i];
            continue;
        }
        // With --data on the command line the default file is left out, while a file named by
        // --config is still read.
        data_given = data_given || args[i] == "--data";
        command_line.push_back(args[i]);
    }
    std::error_code ignored;
    // With an error code passed in, exists does not throw on a failed lookup but returns false, so
    // a default file that cannot be looked up counts as absent.
    if (config.empty() && !data_given && std::filesystem::exists(default_config, ignored)) {
        config = default_config;
    }
    if (!config.empty()) {
        std::vector<std::string> from_file;
        if (!read_server_config(config, from_file, error)) {
            return false;
        }
        // apply_arguments speaks only of the option, so the file's name is put in front here to
        // tell its errors from those of the command line.
        if (!apply_arguments(from_file, o, error)) {
            error = config + ": " + error;
            return false;
        }
    }
    if (!apply_arguments(command_line, o, error) || !check_options(o, error)) {
        return false;
    }
    // Looks at the command line's words only, as a password in the file does not show in the
    // process list. The test i + 1 < size() leaves a next word to read and, unlike size() - 1,
    // does not wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < command_line.size(); ++i) {
        if ((command_line[i] == "--database" || command_line[i] == "--notify-database") &&
            conninfo_has_password(command_line[i + 1])) {
            o.database_password_visible = true;
        }
    }
    return true;
}

} // namespace qorvex::server
