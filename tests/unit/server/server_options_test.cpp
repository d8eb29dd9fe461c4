// The service's settings: its configuration file under the command line.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/server_options.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

// Gives each test a private folder and a configuration path in it, which also stands in for the
// service's default file. A test writes the file, parses some arguments, then reads the resulting
// options or the error text.
class ServerSettings : public ::testing::Test {
protected:
    // Opening the stream truncates the file, so each call replaces the earlier text. The temporary
    // stream is closed at the end of the statement, which puts the text on disk before a parse
    // reads it.
    std::string write_config(const std::string& text) {
        std::ofstream(config) << text;
        return config;
    }
    // Options and error are reset first, so a value seen after a parse comes from that parse or
    // from the defaults. The last argument is the default file, read when the arguments name
    // neither a file nor a store.
    bool parse(const std::vector<std::string>& args) {
        error.clear();
        options = ServerOptions{};
        return parse_server_options(args, options, error, config);
    }

    // Must stay above the path: members are initialized in declaration order, and the path is
    // built from this folder.
    test::TempDir dir;
    std::string config = dir.file("quorvaneld.conf");
    ServerOptions options;
    std::string error;
};

TEST_F(ServerSettings, FileGivesTheSettingsAndTheCommandLineOverridesThem) {
    write_config("# the installed service\n"
                 "data = /var/lib/quorvaneld\n"
                 "listen = 0.0.0.0:7443, [::]:7443\n"
                 "  cert=/etc/quorvaneld/cert.pem  \n"
                 "key = /etc/quorvaneld/key.pem\n"
                 "\n"
                 "workers = 8\n"
                 "max-connections = 500\n"
                 "session-minutes = 5\n");
    // Read by default when the command line names no store.
    ASSERT_TRUE(parse({})) << error;
    // The text above also covers a comment, a blank line, missing or extra blanks around key and
    // value, and a comma-separated list.
    EXPECT_EQ(options.data_dir, "/var/lib/quorvaneld");
    ASSERT_EQ(options.listen.size(), 2U);
    EXPECT_EQ(options.listen[0].address, "0.0.0.0");
    EXPECT_EQ(options.listen[1].address, "::");
    EXPECT_EQ(options.listen[1].port, 7443);
    EXPECT_EQ(options.cert_file, "/etc/quorvaneld/cert.pem");
    EXPECT_EQ(options.workers, 8);
    EXPECT_EQ(options.max_connections, 500);
    // The file gives minutes and the option holds seconds: 5 becomes 300.
    EXPECT_EQ(options.session_idle_seconds, 300);
    EXPECT_EQ(options.content_days, 30) << "a key the file leaves out keeps its default";

    ASSERT_TRUE(parse({"--config", config, "--workers", "2", "--listen", "127.0.0.1:0"})) << error;
    EXPECT_EQ(options.workers, 2);
    ASSERT_EQ(options.listen.size(), 1U) << "the command line's addresses replace the file's";
    EXPECT_EQ(options.listen[0].address, "127.0.0.1");
    EXPECT_EQ(options.max_connections, 500);

    // A store on the command line means a service started by hand: the default file stays out.
    ASSERT_TRUE(parse({"--data", "/tmp/store", "--plain"})) << error;
    // 32 is the built-in default. Had the file been read, this would be 8 and there would be two
    // listening addresses; the port alone could not tell, being 7443 either way.
    EXPECT_EQ(options.workers, 32);
    ASSERT_EQ(options.listen.size(), 1U);
    EXPECT_EQ(options.listen[0].port, 7443);
}

TEST_F(ServerSettings, BadLinesAreNamedWithTheirLine) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"data = /s\nport-file = /tmp/p\n", ":2: unknown key port-file"},
        {"data = /s\nplain = yes\n", ":2: unknown key plain"},
        {"data /s\n", ":1: \"key = value\" expected"},
        {"\ncert =\n", ":2: cert has no value"},
        {"data = /s\nworkers = many\n", ": --workers: bad number many"},
        {"data = /s\nlisten = 127.0.0.1\n", ": --listen wants ADDR:PORT"},
    };
    for (const auto& c : cases) {
        write_config(c.text);
        EXPECT_FALSE(parse({"--config", config})) << c.text;
        // The path is part of the expected text, so the message must say which file is at fault as
        // well as where.
        EXPECT_NE(error.find(config + c.error), std::string::npos) << error;
    }
    std::filesystem::remove(config);
    EXPECT_FALSE(parse({"--config", config}));
    EXPECT_EQ(error, "cannot read " + config);
}

TEST_F(ServerSettings, FileSettingsPassTheSameChecks) {
    // A non-loopback address and no certificate: with --plain the address from the file is what
    // gets refused, and without it the missing certificate is.
    write_config("data = /s\nlisten = 192.0.2.1:7443\n");
    EXPECT_FALSE(parse({"--plain"}));
    EXPECT_EQ(error, "--plain is only allowed on a loopback address");
    EXPECT_FALSE(parse({}));
    EXPECT_EQ(error, "--cert and --key are required (or --plain on loopback)");
}

TEST_F(ServerSettings, BalancersAndDrainFromTheFileAndTheCommandLine) {
    write_config("data = /s\ncert = c\nkey = k\nproxy-from = 10.0.0.0/8, fd00::1\n"
                 "drain-seconds = 5\n");
    ASSERT_TRUE(parse({"--config", config, "--proxy-from", "192.0.2.7"})) << error;
    // Unlike the listening addresses, balancers add up: the file's entries come first and the
    // command line's are appended.
    EXPECT_EQ(options.proxy_from, (std::vector<std::string>{"10.0.0.0/8", "fd00::1", "192.0.2.7"}));
    EXPECT_EQ(options.drain_seconds, 5);

    // 40 exceeds the 32 bits of an IPv4 address. The ranges are checked while parsing, so a bad
    // one is a settings error with the option's name in it.
    EXPECT_FALSE(parse({"--config", config, "--proxy-from", "10.0.0.0/40"}));
    EXPECT_NE(error.find("--proxy-from"), std::string::npos) << error;
    EXPECT_FALSE(parse({"--config", config, "--drain-seconds", "-1"}));
}

// Off unless set; a bare port is loopback's; the API's port is never the metrics' one.
TEST_F(ServerSettings, MetricsAddressOffByDefaultLoopbackForABarePortNeverTheApisPort) {
    write_config("data = /s\ncert = c\nkey = k\nlisten = 0.0.0.0:7443\n");
    ASSERT_TRUE(parse({"--config", config})) << error;
    // Port 0 stands for no metrics listener, which is why an explicit 0 is refused below instead
    // of being taken as "any free port".
    EXPECT_EQ(options.metrics.port, 0);
    const struct {
        std::vector<std::string> args;
        std::string address; // empty: refused
        int port;
    } cases[] = {
        {{"--metrics", "9464"}, "127.0.0.1", 9464},
        {{"--metrics", "192.0.2.5:9464"}, "192.0.2.5", 9464},
        {{"--metrics", "[::1]:9464"}, "::1", 9464},
        {{"--metrics", "7443"}, "", 0},
        {{"--metrics", "192.0.2.5:7443"}, "", 0},
        {{"--metrics", "0"}, "", 0},
        {{"--metrics", "host:9464"}, "", 0},
        {{"--metrics", "nine"}, "", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--config", config};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // One comparison serves both outcomes: an empty expected address means the parse must
        // fail.
        EXPECT_EQ(parse(args), !c.address.empty()) << c.args.back() << ": " << error;
        if (!c.address.empty()) {
            EXPECT_EQ(options.metrics.address, c.address);
            EXPECT_EQ(options.metrics.port, c.port);
        }
    }
    write_config("data = /s\ncert = c\nkey = k\nmetrics = 9464\n");
    ASSERT_TRUE(parse({"--config", config})) << error;
    EXPECT_EQ(options.metrics.port, 9464);
}

// A password on the command line is in every user's process list; in the file it is not.
TEST_F(ServerSettings, DatabaseFromTheFileAndAWarningForAPasswordOnTheCommandLine) {
    // The value itself contains equals signs. The key ends at the first one, and the rest of the
    // line must arrive whole.
    write_config("data = /s\ncert = c\nkey = k\ndatabase = host=db.example dbname=quorvanel\n");
    ASSERT_TRUE(parse({"--config", config})) << error;
    EXPECT_EQ(options.database, "host=db.example dbname=quorvanel");
    EXPECT_FALSE(options.database_password_visible);

    // A user name alone does not raise the flag, but a password does in either connection syntax.
    // A string that cannot be parsed raises it too, since a password in it cannot be ruled out.
    const struct {
        std::string database;
        bool visible;
    } cases[] = {
        {"host=db dbname=q user=svc", false},     {"host=db dbname=q password=segredo", true},
        {"postgresql://svc:segredo@db/q", true},  {"postgresql://svc@db/q", false},
        {"host=db password='unterminated", true},
    };
    for (const auto& c : cases) {
        // The parse succeeds even when the password shows: the flag is for a warning and does not
        // stop the service.
        ASSERT_TRUE(parse({"--config", config, "--database", c.database})) << error;
        EXPECT_EQ(options.database_password_visible, c.visible) << c.database;
    }
    write_config("data = /s\ncert = c\nkey = k\ndatabase = host=db password=segredo\n");
    ASSERT_TRUE(parse({"--config", config})) << error;
    EXPECT_FALSE(options.database_password_visible) << "the file is not in the process list";
}

} // namespace
} // namespace qorvex::server
