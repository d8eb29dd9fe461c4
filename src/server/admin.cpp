/*
 * Runs one maintenance command against the metadata store and reports it through the exit status:
 * 0 for done, 1 when the store refuses or cannot be opened, 2 for wrong usage or input. Options
 * are picked out first, the remaining words form the command and its arguments, and then the store
 * is opened and the matching branch calls it. Most branches pass the store's code to result(),
 * which writes the answer. The streams come from the caller, so passwords and output need not use
 * the process's own.
 */
#include "server/admin.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server/api.h"
#include "server/folder_content_store.h"
#include "server/password_hash.h"
#include "server/purge.h"
#include "server/store_choice.h"
#include "shared/standard_options.h"

namespace qorvex::server {

namespace {

constexpr const char* admin_usage =
    "usage: quorvaneld admin --data DIR [--database CONNINFO] COMMAND\n"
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
    "  files CONTEXT\n"
    "  purge [PURGE-DAYS [CONTENT-DAYS]]\n"
    "  --help, --version\n"
    "DIR is the service's store folder (store in /etc/quorvaneld/quorvaneld.conf).\n";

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
    err << "refused with result code " << code << "\n";
    return 1;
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

} // namespace

int run_admin(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
    // Answered before anything is touched, so asking for help or the version needs no --data and
    // creates no folder.
    if (answer_standard_option(args, "quorvaneld admin", admin_usage, out)) {
        return 0;
    }
    std::string data;
    std::string database;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Options may stand anywhere, even after the command. One given last without its value
        // falls through to rest and is taken as an ordinary word.
        if (args[i] == "--data" && i + 1 < args.size()) {
            data = args[++i];
        } else if (args[i] == "--database" && i + 1 < args.size()) {
            database = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    if (data.empty() || rest.empty() || rest[0] == "help") {
        err << admin_usage;
        return 2;
    }
    std::filesystem::create_directories(data);
    // Handled before open_metadata_store, so updating the tables does not depend on that call
    // succeeding with the tables as they are.
    if (rest[0] == "schema-update") {
        std::string error;
        if (!update_metadata_schema(database, error)) {
            err << error << "\n";
            return 1;
        }
        out << "ok\n";
        return 0;
    }
    std::string error;
    auto store = open_metadata_store(data, database, 1, error);
    if (!store) {
        err << error << "\n";
        return 1;
    }
    MetadataStore& meta = *store;
    const std::string& cmd = rest[0];
    // n counts the words after the command, so need(2) wants three entries in rest. It stands
    // after the name test in each condition, so it prints the usage only for the command that was
    // asked for.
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
    // The two commands share the reading of the password and part ways after it. The store is
    // handed the result of hash_password, not the password itself.
    if ((cmd == "user-add" || cmd == "password") && need(2)) {
        std::string password;
        if (!read_password(in, password)) {
            err << "no password on standard input\n";
            return 2;
        }
        // The login's form is not checked here: a new password is for an existing user, so only
        // user-add below applies is_account_name.
        if (cmd == "password") {
            return result(meta.set_password(rest[1], rest[2], hash_password(password)), out, err);
        }
        if (!quorvanel::is_account_name(rest[2])) {
            err << "bad login\n";
            return 2;
        }
        // Joins the remaining words with single blanks, so a full name needs no quotes: the words
        // Front and Desk give "Front Desk". Without any, the name stays empty.
        std::string full_name;
        for (std::size_t i = 3; i < rest.size(); ++i) {
            full_name += (i > 3 ? " " : "") + rest[i];
        }
        return result(meta.add_user(rest[1], rest[2], full_name, hash_password(password)), out,
                      err);
    }
    // Both end the user's open sessions: the service checks the stored form on each request.
    if (cmd == "user-disable" && need(2)) {
        // Overwrites the stored password form and leaves the user in place, so a later password
        // command puts a usable one back.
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
        // Binary mode keeps the template's line breaks as they are in the file; fill_protocol
        // copes with CR, LF and both.
        std::ifstream file(rest[4], std::ios::binary);
        if (!file) {
            err << "cannot read " << rest[4] << "\n";
            return 2;
        }
        std::ostringstream text;
        text << file.rdbuf();
        int code = to_number(rest[2], -1);
        // Catches the -1 of an unreadable number as well as 0. The upper limit equals the one for
        // protocol_code in the JSON records.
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
    if (cmd == "files" && need(1)) {
        auto context = meta.find_context(rest[1]);
        if (!context) {
            return result(quorvanel::rc::context_not_found, out, err);
        }
        // One line per file with twelve tab-separated columns and no heading. Scripts can find a
        // column only by its position, so put new ones at the end.
        for (const auto& f : meta.context_files(*context)) {
            const auto& r = f.record;
            out << r.isn << '\t' << r.control << '\t' << r.name << '\t' << r.origin << '\t'
                << r.destination << '\t' << r.size << '\t' << r.crypt << '\t' << r.entry << '\t'
                << r.purge_type << '\t' << r.purged_by << '\t' << r.receipt << '\t' << r.related_isn
                << '\n';
        }
        return 0;
    }
    if (cmd == "purge") {
        // Left-out arguments mean 0 and 30 days, so "purge 5" runs with 5 and 30. A word that is
        // not a number becomes -1 and ends in the usage text.
        int purge_days = rest.size() > 1 ? to_number(rest[1], -1) : 0;
        int content_days = rest.size() > 2 ? to_number(rest[2], -1) : 30;
        if (purge_days < 0 || content_days < 0) {
            err << admin_usage;
            return 2;
        }
        // The contents lie under the --data folder even when --database names where the metadata
        // is kept, so both have to belong to the same service.
        FolderContentStore content(std::filesystem::path(data) / "content");
        auto counts = run_purge(meta, content, purge_days, content_days, unix_now());
        out << counts.purged << " purged, " << counts.discarded << " contents discarded\n";
        return 0;
    }
    if (rest.size() >= 1 && err.good()) {
        err << admin_usage;
    }
    // Unknown commands and those with too few words end up here, as no branch above returned.
    return 2;
}

} // namespace qorvex::server
