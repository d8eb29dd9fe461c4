/*
 * Turns a command line into account edits or a running server, and reports through text on the
 * given streams and an exit status. Both entry points first split the shared file options from the
 * other words, then read the settings and lay the options over them. Account edits read the whole
 * list, change it in memory and write it back once the checks have passed. Serving checks settings
 * and accounts, binds the port, and then blocks until a stop signal arrives.
 */
#include "web/web_program.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "platform/atomic_write.h"
#include "platform/stop_signals.h"
#include "platform/terminal_password.h"
#include "server/password_hash.h"
#include "shared/service_control.h"
#include "web/accounts.h"
#include "web/web_config.h"
#include "web/web_console.h"
#include "web/web_server.h"

namespace qorvex::web {
namespace {

// Long enough that a password is more than a PIN; the hash makes each guess slow, not hopeless.
constexpr std::size_t kMinPasswordLength = 10;

// Result of the option split. An empty accounts_file or port_file means the option was not given,
// so the settings file decides; config_given tells a named config file from the default path.
struct Common {
    std::string config_file = kDefaultConfigFile;
    bool config_given = false;
    std::string accounts_file;
    std::string port_file;
    std::vector<std::string> rest;
};

// --config and --accounts anywhere; the rest in order. False on an option without its value.
bool split_common(const std::vector<std::string>& arguments, Common& common, std::string& error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--config" || a == "--accounts" || a == "--port-file") {
            if (i + 1 >= arguments.size()) {
                error = a + " wants a file";
                return false;
            }
            // All three options share one path: pick the field, then store the word after the
            // option and step past it. A repeated option overwrites the earlier value.
            std::string& value = a == "--config"     ? common.config_file
                                 : a == "--accounts" ? common.accounts_file
                                                     : common.port_file;
            value = arguments[++i];
            common.config_given = common.config_given || a == "--config";
        } else {
            // Words not recognised here, --role among them, are kept in order: user add NAME
            // --role viewer --accounts F leaves five words, with NAME at index 2, --role at 3 and
            // the role at 4.
            common.rest.push_back(a);
        }
    }
    return true;
}

bool load_config(const Common& common, WebConfig& config, std::string& error) {
    if (!read_web_config(common.config_file, common.config_given, config, error)) {
        return false;
    }
    // Applied after the file is read, so the command line wins over the settings.
    if (!common.accounts_file.empty()) {
        config.accounts_file = common.accounts_file;
    }
    if (!common.port_file.empty()) {
        config.port_file = common.port_file;
    }
    return true;
}

// Adds an account or replaces the one of that name. Arguments and the accounts file are checked
// before the password prompt, so a mistake shows up before anyone types a secret. Status 2 is for
// a wrong command line, 1 for a failure after that.
int user_add(const std::string& accounts_file, const std::vector<std::string>& rest,
             std::istream& in, std::ostream& out, std::ostream& err) {
    // user add NAME --role ROLE
    if (rest.size() != 5 || rest[3] != "--role") {
        err << "orbel-web: user add NAME --role viewer|operator\n";
        return 2;
    }
    const std::string& name = rest[2];
    const std::optional<Role> role = parse_role(rest[4]);
    if (!valid_account_name(name)) {
        err << "orbel-web: account names are 1 to 64 letters, digits, \".\", \"_\" or \"-\"\n";
        return 2;
    }
    if (!role) {
        err << "orbel-web: --role wants viewer or operator\n";
        return 2;
    }
    AccountsRead read = read_accounts(accounts_file);
    if (!read.ok) {
        err << "orbel-web: " << read.error << "\n";
        return 1;
    }
    std::string password;
    if (!platform::read_secret_line(in, "Senha de " + name + ": ", password)) {
        err << "orbel-web: no password given\n";
        return 1;
    }
    // Only a person typing at the terminal is asked twice. Piped input, or another stream passed
    // in by a caller, supplies the password once.
    if (platform::stdin_is_terminal() && &in == &std::cin) {
        std::string again;
        if (!platform::read_secret_line(in, "Repita a senha: ", again) || again != password) {
            err << "orbel-web: the passwords differ; nothing was changed\n";
            return 1;
        }
    }
    if (password.size() < kMinPasswordLength) {
        err << "orbel-web: the password needs at least " << kMinPasswordLength
            << " characters; nothing was changed\n";
        return 1;
    }
    const Account account{name, *role, server::hash_password(password)};
    auto it = std::find_if(read.accounts.begin(), read.accounts.end(),
                           [&](const Account& a) { return a.name == name; });
    const bool existed = it != read.accounts.end();
    // An existing name keeps its place in the list but gets the new role and hash, so add is also
    // the way to change a password or a role.
    if (existed) {
        *it = account;
    } else {
        read.accounts.push_back(account);
    }
    const std::string problem = write_accounts(accounts_file, read.accounts);
    if (!problem.empty()) {
        err << "orbel-web: " << problem << "\n";
        return 1;
    }
    out << (existed ? "changed " : "added ") << name << " (" << role_name(*role) << ")\n";
    return 0;
}

int user_remove(const std::string& accounts_file, const std::vector<std::string>& rest,
                std::ostream& out, std::ostream& err) {
    if (rest.size() != 3) {
        err << "orbel-web: user remove NAME\n";
        return 2;
    }
    AccountsRead read = read_accounts(accounts_file);
    if (!read.ok) {
        err << "orbel-web: " << read.error << "\n";
        return 1;
    }
    // The size before and after tells whether the name was there; with no match the command ends
    // before writing, and the file is left alone.
    const auto before = read.accounts.size();
    std::erase_if(read.accounts, [&](const Account& a) { return a.name == rest[2]; });
    if (read.accounts.size() == before) {
        err << "orbel-web: no account " << rest[2] << "\n";
        return 1;
    }
    const std::string problem = write_accounts(accounts_file, read.accounts);
    if (!problem.empty()) {
        err << "orbel-web: " << problem << "\n";
        return 1;
    }
    out << "removed " << rest[2] << "\n";
    return 0;
}

} // namespace

std::string web_usage() {
    return "Usage: orbel-web [--config FILE] [--port-file FILE]   serve the web console\n"
           "       orbel-web user add NAME --role viewer|operator [--accounts FILE]\n"
           "                                            (password from the terminal or stdin)\n"
           "       orbel-web user remove NAME [--accounts FILE]\n"
           "       orbel-web user list [--accounts FILE]\n"
           "       orbel-web --help | --version\n"
           "Settings in /etc/qorvex/orbel-web.conf (see orbel-web(8)).\n";
}

int run_user_command(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    Common common;
    std::string error;
    WebConfig config;
    if (!split_common(arguments, common, error) || !load_config(common, config, error)) {
        err << "orbel-web: " << error << "\n";
        return 2;
    }
    const std::vector<std::string>& rest = common.rest;
    // add and remove match on two words or more, so that their own check can print the short usage
    // line: "user add" alone reaches user_add. A surplus word after list falls through to the full
    // usage.
    if (rest.size() >= 2 && rest[1] == "add") {
        return user_add(config.accounts_file, rest, in, out, err);
    }
    if (rest.size() >= 2 && rest[1] == "remove") {
        return user_remove(config.accounts_file, rest, out, err);
    }
    if (rest.size() == 2 && rest[1] == "list") {
        const AccountsRead read = read_accounts(config.accounts_file);
        if (!read.ok) {
            err << "orbel-web: " << read.error << "\n";
            return 1;
        }
        for (const Account& a : read.accounts) {
            out << a.name << "\t" << role_name(a.role) << "\n";
        }
        return 0;
    }
    err << web_usage();
    return 2;
}

int run_web_server(const std::vector<std::string>& arguments, std::ostream& err) {
    Common common;
    std::string error;
    WebConfig config;
    if (!split_common(arguments, common, error) || !load_config(common, config, error)) {
        err << "orbel-web: " << error << "\n";
        return 2;
    }
    // Serving takes no words beyond the shared options, so a misspelt option ends here too.
    if (!common.rest.empty()) {
        err << web_usage();
        return 2;
    }
    if (const std::string problem = check_web_config(config); !problem.empty()) {
        err << "orbel-web: " << problem << "\n";
        return 1;
    }
    // Refused at start, not at the first logon: the operator is at the terminal now.
    if (const AccountsRead read = read_accounts(config.accounts_file); !read.ok) {
        err << "orbel-web: " << read.error << "\n";
        return 1;
    } else if (read.accounts.empty()) {
        err << "orbel-web: no accounts in " << config.accounts_file
            << " yet: add one with \"orbel-web user add NAME --role operator\"\n";
    }
    // Declaration order matters: the server keeps a reference to the console, and the signal
    // listener's callback one to the server, so each must be destroyed before what it refers to.
    SystemdServiceControl services;
    WebConsole console(config, services);
    WebServer server(console, config.max_connections);
    if (!server.listen(config.listen, config.cert_file, config.key_file, error)) {
        err << "orbel-web: " << error << "\n";
        return 1;
    }
    platform::StopSignalListener signals([&server](int) { server.stop(); });
    // Written only after listen() has succeeded, since the port is read back from the bound
    // socket.
    if (!config.port_file.empty()) {
        platform::replace_file_contents(config.port_file, std::to_string(server.port()) + "\n",
                                        0644, platform::Flush::rename_only);
    }
    err << "orbel-web: listening on " << config.listen.address << ":" << server.port()
        << (config.tls() ? " (TLS)" : "") << "\n";
    err.flush();
    server.run();
    return 0;
}

} // namespace qorvex::web
