#include "server/admin.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "quorvanel/json_reader.h"
#include "quorvanel/names.h"
#include "quorvanel/records.h"
#include "quorvanel/result_codes.h"
#include "server/api.h"
#include "server/folder_content_store.h"
#include "server/password_hash.h"
#include "server/purge.h"
#include "server/server_config_file.h"
#include "server/store_choice.h"
#include "shared/error_table.h"
#include "shared/standard_options.h"

namespace qorvex::server {

namespace {

constexpr const char* admin_usage =
    "usage: quorvaneld admin [--config FILE] [--data DIR] [--database CONNINFO] [--create]\n"
    "                        [--json] COMMAND\n"
    "  schema-update                           (creates or updates the database's tables)\n"
    "  context-add CONTEXT\n"
    "  user-add CONTEXT LOGIN [FULL NAME]      (password on standard input)\n"
    "  password CONTEXT LOGIN                  (password on standard input)\n"
    "  user-disable CONTEXT LOGIN              (until the next password)\n"
    "  user-remove CONTEXT LOGIN\n"
    "  group-add CONTEXT GROUP\n"
    "  member-add CONTEXT GROUP LOGIN\n"
    "  template-add CONTEXT CODE DESCRIPTION FILE\n"
    "  rule-add CONTEXT ORIGIN DESTINATION CODE   (\"*\" matches any)\n"
    "  contexts                                (lists the contexts)\n"
    "  users CONTEXT                           (lists a context's users and their groups)\n"
    "  files CONTEXT                           (lists a context's files)\n"
    "  purge [PURGE-DAYS [CONTENT-DAYS]]       (needs the data folder for the contents)\n"
    "  --help, --version\n"
    "The store is the service's: data and database from /etc/quorvaneld/quorvaneld.conf (or\n"
    "--config FILE) unless the command line names them. DIR must hold a store (quorvanel.db)\n"
    "unless --create is given; with a database, DIR is needed only by purge. Listings print a\n"
    "header line and tab-separated columns, or JSON with --json.\n"
    "Exit status: 0 done; 1 refused (the result code and its meaning on standard error) or the\n"
    "store cannot be used; 2 a usage error.\n";

// Takes the first line only and drops the CR of a CRLF ending. Blanks count as part of the
// password; an empty line is reported like missing input.
bool read_password(std::istream& in, std::string& out) {
    if (!std::getline(in, out)) {
        return false;
    }
    if (!out.empty() && out.back() == '\r') {
        out.pop_back();
    }
    return !out.empty();
}

int result(int code, std::ostream& out, std::ostream& err) {
    if (code == quorvanel::rc::ok) {
        out << "ok\n";
        return 0;
    }
    err << "refused with result code " << code << ": " << f_TextoErro(code) << "\n";
    return 1;
}

// Names, descriptions and full names are the bytes clients sent: JSON shows any that are not
// UTF-8 as U+FFFD instead of failing.
void print_json(const quorvanel::Json& value, std::ostream& out) {
    out << value.dump(2, ' ', false, quorvanel::Json::error_handler_t::replace) << "\n";
}

void print_files(MetadataStore& meta, std::int64_t context, bool json, std::ostream& out) {
    auto files = meta.context_files(context);
    if (json) {
        quorvanel::Json list = quorvanel::Json::array();
        for (const auto& f : files) {
            list.push_back(quorvanel::to_json(f.record));
        }
        print_json(list, out);
        return;
    }
    out << "isn\tcontrol\tname\torigin\tdestination\tsize\tcrypt\tentry\tpurge_type\tpurged_by"
           "\treceipt\trelated_isn\n";
    for (const auto& f : files) {
        const auto& r = f.record;
        out << r.isn << '\t' << r.control << '\t' << r.name << '\t' << r.origin << '\t'
            << r.destination << '\t' << r.size << '\t' << r.crypt << '\t' << r.entry << '\t'
            << r.purge_type << '\t' << r.purged_by << '\t' << r.receipt << '\t' << r.related_isn
            << '\n';
    }
}

void print_users(MetadataStore& meta, std::int64_t context, bool json, std::ostream& out) {
    quorvanel::Json list = quorvanel::Json::array();
    if (!json) {
        out << "login\tfull_name\tstate\tgroups\n";
    }
    for (const auto& u : meta.context_users(context)) {
        const auto groups = meta.groups_of(u.id);
        const bool disabled = is_disabled_password(u.password_hash);
        if (json) {
            list.push_back(quorvanel::Json{{"login", u.login},
                                           {"full_name", u.full_name},
                                           {"disabled", disabled},
                                           {"groups", groups}});
            continue;
        }
        std::string names;
        for (const auto& g : groups) {
            names += (names.empty() ? "" : ",") + g;
        }
        out << u.login << '\t' << u.full_name << '\t' << (disabled ? "disabled" : "enabled") << '\t'
            << names << '\n';
    }
    if (json) {
        print_json(list, out);
    }
}

void print_contexts(MetadataStore& meta, bool json, std::ostream& out) {
    const auto names = meta.context_names();
    if (json) {
        quorvanel::Json list = quorvanel::Json::array();
        for (const auto& n : names) {
            list.push_back(quorvanel::Json{{"name", n}});
        }
        print_json(list, out);
        return;
    }
    out << "context\n";
    for (const auto& n : names) {
        out << n << '\n';
    }
}

// Where the store is: the command line over the configuration file, as the service reads it.
struct AdminTarget {
    std::string data;
    std::string database;
    bool create = false;
    bool json = false;
    std::vector<std::string> rest;
};

bool read_target(const std::vector<std::string>& args, const std::string& default_config,
                 AdminTarget& t, std::string& error) {
    std::string config;
    bool named_store = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if ((a == "--data" || a == "--database" || a == "--config") && !has_value) {
            error = a + " needs a value";
            return false;
        }
        if (a == "--data") {
            t.data = args[++i];
            named_store = true;
        } else if (a == "--database") {
            t.database = args[++i];
            named_store = true;
        } else if (a == "--config") {
            config = args[++i];
        } else if (a == "--create") {
            t.create = true;
        } else if (a == "--json") {
            t.json = true;
        } else {
            t.rest.push_back(a);
        }
    }
    std::error_code ignored;
    if (config.empty() && !named_store && std::filesystem::exists(default_config, ignored)) {
        config = default_config;
    }
    if (config.empty()) {
        return true;
    }
    std::vector<std::string> from_file;
    if (!read_server_config(config, from_file, error)) {
        return false;
    }
    // The command line wins; of the file only the store is used.
    std::string data, database;
    for (std::size_t i = 0; i + 1 < from_file.size(); ++i) {
        if (from_file[i] == "--data") {
            data = from_file[i + 1];
        } else if (from_file[i] == "--database") {
            database = from_file[i + 1];
        }
    }
    bool data_given = false, database_given = false;
    for (const auto& a : args) {
        data_given = data_given || a == "--data";
        database_given = database_given || a == "--database";
    }
    if (!data_given) {
        t.data = data;
    }
    if (!database_given) {
        t.database = database;
    }
    return true;
}

// A store folder that holds no store is most often a mistyped one: nothing is made there unless
// asked. "" when the folder may be used, else why not.
std::string check_store_folder(const AdminTarget& t, bool needs_folder) {
    if (t.data.empty()) {
        return needs_folder ? "no store named: give --data DIR (or data = DIR in the "
                              "configuration file)"
                            : "";
    }
    std::error_code ec;
    const auto folder = std::filesystem::path(t.data);
    const bool holds_store = !t.database.empty()
                                 ? std::filesystem::is_directory(folder, ec)
                                 : std::filesystem::exists(folder / "quorvanel.db", ec);
    if (holds_store) {
        return {};
    }
    if (!t.create) {
        return t.database.empty() ? t.data + " holds no store (no quorvanel.db); give --create "
                                             "to make a new one there"
                                  : t.data + " is not a folder; give --create to make it";
    }
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return "cannot create " + t.data + ": " + ec.message();
    }
    return {};
}

// Returns the fallback when the text does not start with a number or the number does not fit an
// int. template-add and purge pass -1, which their range checks then refuse.
int to_number(const std::string& text, int fallback) {
    try {
        return std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

int run_command(const AdminTarget& target, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& rest = target.rest;
    const std::string& data = target.data;
    const std::string& database = target.database;
    if (rest[0] == "schema-update") {
        std::string error;
        if (database.empty()) {
            err << "schema-update is for a database store: give --database (or database = in "
                   "the configuration file)\n";
            return 2;
        }
        if (!update_metadata_schema(database, error)) {
            err << error << "\n";
            return 1;
        }
        out << "ok\n";
        return 0;
    }
    const bool needs_folder = database.empty() || rest[0] == "purge";
    if (std::string problem = check_store_folder(target, needs_folder); !problem.empty()) {
        err << problem << "\n";
        return 1;
    }
    std::string error;
    auto store = open_metadata_store(data, database, 1, error);
    if (!store) {
        err << error << "\n";
        return 1;
    }
    MetadataStore& meta = *store;
    const std::string& cmd = rest[0];
    auto need = [&](std::size_t n) {
        if (rest.size() < n + 1) {
            err << admin_usage;
            return false;
        }
        return true;
    };
    if (cmd == "context-add" && need(1)) {
        if (!quorvanel::is_account_name(rest[1])) {
            err << "bad context name\n";
            return 2;
        }
        return result(meta.create_context(rest[1]), out, err);
    }
    if ((cmd == "user-add" || cmd == "password") && need(2)) {
        std::string password;
        if (!read_password(in, password)) {
            err << "no password on standard input\n";
            return 2;
        }
        if (cmd == "password") {
            return result(meta.set_password(rest[1], rest[2], hash_password(password)), out, err);
        }
        if (!quorvanel::is_account_name(rest[2])) {
            err << "bad login\n";
            return 2;
        }
        std::string full_name;
        for (std::size_t i = 3; i < rest.size(); ++i) {
            full_name += (i > 3 ? " " : "") + rest[i];
        }
        return result(meta.add_user(rest[1], rest[2], full_name, hash_password(password)), out,
                      err);
    }
    // Both end the user's open sessions: the service checks the stored form on each request.
    if (cmd == "user-disable" && need(2)) {
        return result(meta.set_password(rest[1], rest[2], disabled_password), out, err);
    }
    if (cmd == "user-remove" && need(2)) {
        return result(meta.remove_user(rest[1], rest[2]), out, err);
    }
    if (cmd == "group-add" && need(2)) {
        if (!quorvanel::is_account_name(rest[2])) {
            err << "bad group name\n";
            return 2;
        }
        return result(meta.add_group(rest[1], rest[2]), out, err);
    }
    if (cmd == "member-add" && need(3)) {
        return result(meta.add_member(rest[1], rest[2], rest[3]), out, err);
    }
    if (cmd == "template-add" && need(4)) {
        std::ifstream file(rest[4], std::ios::binary);
        if (!file) {
            err << "cannot read " << rest[4] << "\n";
            return 2;
        }
        std::ostringstream text;
        text << file.rdbuf();
        int code = to_number(rest[2], -1);
        if (code < 1 || code > 99999) {
            err << "template code must be 1 to 99999\n";
            return 2;
        }
        return result(meta.add_template(rest[1], Template{code, rest[3], text.str()}), out, err);
    }
    if (cmd == "rule-add" && need(4)) {
        return result(meta.add_template_rule(rest[1], rest[2], rest[3], to_number(rest[4], -1)),
                      out, err);
    }
    if ((cmd == "files" || cmd == "users") && need(1)) {
        auto context = meta.find_context(rest[1]);
        if (!context) {
            return result(quorvanel::rc::context_not_found, out, err);
        }
        if (cmd == "files") {
            print_files(meta, *context, target.json, out);
        } else {
            print_users(meta, *context, target.json, out);
        }
        return 0;
    }
    if (cmd == "contexts") {
        print_contexts(meta, target.json, out);
        return 0;
    }
    if (cmd == "purge") {
        int purge_days = rest.size() > 1 ? to_number(rest[1], -1) : 0;
        int content_days = rest.size() > 2 ? to_number(rest[2], -1) : 30;
        if (purge_days < 0 || content_days < 0) {
            err << admin_usage;
            return 2;
        }
        FolderContentStore content(std::filesystem::path(data) / "content");
        auto counts = run_purge(meta, content, purge_days, content_days, unix_now());
        out << counts.purged << " purged, " << counts.discarded << " contents discarded\n";
        return 0;
    }
    if (rest.size() >= 1 && err.good()) {
        err << admin_usage;
    }
    return 2;
}

} // namespace

int run_admin(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const std::string& default_config) {
    if (answer_standard_option(args, "quorvaneld admin", admin_usage, out)) {
        return 0;
    }
    AdminTarget target;
    std::string error;
    if (!read_target(args, default_config, target, error)) {
        err << error << "\n";
        return 2;
    }
    if (target.rest.empty() || target.rest[0] == "help") {
        err << admin_usage;
        return 2;
    }
    try {
        return run_command(target, in, out, err);
    } catch (const StoreUnavailable& e) {
        err << "database failure: " << e.what() << "\n";
    } catch (const std::exception& e) {
        err << "failed: " << e.what() << "\n";
    }
    return 1;
}

} // namespace qorvex::server
