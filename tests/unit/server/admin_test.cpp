/*
 * Drives the admin command in process, with string streams in place of the terminal, and checks
 * its exit status, output and error text. Stores live in temporary folders and persist between
 * runs, so each test builds up its state by successive commands and then reads it back through
 * listings. Status 0 is success, 1 a refused or failed operation, and 2 a command that does not
 * fit the kind of store.
 */
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "quorvanel/json_reader.h"
#include "server/admin.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

namespace fs = std::filesystem;

struct AdminRun {
    int status = 0;
    std::string out;
    std::string err;
};

// The default configuration path points at a file that does not exist, so a test that passes none
// cannot pick up settings from the machine it runs on. The input text stands for standard input,
// from which user-add takes the password.
AdminRun admin(const std::vector<std::string>& args, const std::string& input = {},
               const std::string& default_config = "/nonexistent/quorvaneld.conf") {
    std::istringstream in(input);
    std::ostringstream out, err;
    AdminRun run;
    run.status = run_admin(args, in, out, err, default_config);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A mistyped folder is refused, never made into a new empty store; one that cannot be made is
// a clear error, never a crash.
TEST(Admin, AFolderWithoutAStoreIsRefusedUnlessAskedToCreateOne) {
    test::TempDir dir;
    const std::string store = dir.file("store");
    auto refused = admin({"--data", store, "contexts"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--create"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(store)) << "nothing made where nothing was asked for";

    // The folder now exists but holds no store, so the mere presence of the folder must not be
    // enough.
    fs::create_directories(store);
    EXPECT_EQ(admin({"--data", store, "context-add", "ACME"}).status, 1)
        << "an empty folder holds no store either";

    // A regular file stands where a parent folder would be needed, so even --create cannot
    // succeed.
    test::write_text(dir.file("a-file"), "x");
    auto impossible = admin({"--data", dir.file("a-file") + "/store", "--create", "contexts"});
    EXPECT_EQ(impossible.status, 1);
    EXPECT_NE(impossible.err.find("cannot create"), std::string::npos) << impossible.err;

    EXPECT_EQ(admin({"--data", store, "--create", "context-add", "ACME"}).status, 0);
    // Once created, the store opens without --create.
    EXPECT_EQ(admin({"--data", store, "contexts"}).out, "context\nACME\n");
}

// Without --data or --database admin works on the service's own store, as its configuration
// file names it; the command line still wins.
TEST(Admin, ReadsTheStoreFromTheServiceConfiguration) {
    test::TempDir dir;
    const std::string conf = dir.file("quorvaneld.conf");
    test::write_text(conf, "# the service's settings\ndata = " + dir.file("mine") +
                               "\nlisten = 127.0.0.1:7443\n");
    // Here the file is reached as the default configuration, and two lines below through --config;
    // both must lead to the same store.
    EXPECT_EQ(admin({"--create", "context-add", "ACME"}, {}, conf).status, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "mine" / "quorvanel.db"));
    EXPECT_EQ(admin({"--config", conf, "contexts"}).out, "context\nACME\n");
    // The folder "other" does not exist, so status 1 shows that it was the one used: the file's
    // folder already holds a store, and listing it would have succeeded.
    EXPECT_EQ(admin({"--data", dir.file("other"), "contexts"}, {}, conf).status, 1)
        << "the command line's folder, not the file's";
    EXPECT_EQ(admin({"schema-update"}, {}, conf).status, 2)
        << "schema-update is for a database store";
}

// Listings say what each column is, in text and in JSON; a refusal says what its code means.
TEST(Admin, ListingsAreLabelledAndRefusalsExplained) {
    test::TempDir dir;
    const std::vector<std::string> on = {"--data", dir.file("s"), "--create"};
    // Takes the arguments by value because it puts the common options in front of them. --create
    // is harmless on the later calls, where the store already exists.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), on.begin(), on.end());
        return args;
    };
    ASSERT_EQ(admin(with({"context-add", "ACME"})).status, 0);
    // The words after the login are joined with blanks into the full name, "Ana Lima"; beta has
    // none, and its column stays empty.
    ASSERT_EQ(admin(with({"user-add", "ACME", "ana", "Ana", "Lima"}), "s1\n").status, 0);
    ASSERT_EQ(admin(with({"user-add", "ACME", "beta"}), "s2\n").status, 0);
    ASSERT_EQ(admin(with({"group-add", "ACME", "fin"})).status, 0);
    ASSERT_EQ(admin(with({"member-add", "ACME", "fin", "beta"})).status, 0);
    ASSERT_EQ(admin(with({"user-disable", "ACME", "beta"})).status, 0);

    // Logins and group names come back in upper case however they were typed. An empty column
    // keeps its tab, so ANA's row ends in one.
    EXPECT_EQ(admin(with({"users", "ACME"})).out,
              "login\tfull_name\tstate\tgroups\nANA\tAna Lima\tenabled\t\nBETA\t\tdisabled\tFIN\n");
    auto json = quorvanel::parse_json(admin(with({"--json", "users", "ACME"})).out);
    ASSERT_TRUE(json.is_array()) << json;
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[1]["login"], "BETA");
    EXPECT_EQ(json[1]["disabled"], true);
    EXPECT_EQ(json[1]["groups"], quorvanel::Json::array({"FIN"}));

    // With no files stored, the text listing still prints its header line, while the JSON listing
    // is an empty array.
    const std::string files = admin(with({"files", "ACME"})).out;
    EXPECT_EQ(files.substr(0, files.find('\n')),
              "isn\tcontrol\tname\torigin\tdestination\tsize\tcrypt\tentry\tpurge_type\tpurged_by"
              "\treceipt\trelated_isn");
    EXPECT_EQ(admin(with({"--json", "files", "ACME"})).out, "[]\n");

    auto refused = admin(with({"context-add", "ACME"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("71: Erro - Já existe contexto com esse nome"), std::string::npos)
        << refused.err;
    EXPECT_EQ(admin(with({"users", "NADA"})).status, 1);
}

} // namespace
} // namespace qorvex::server
