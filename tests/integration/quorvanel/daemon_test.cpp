// quorvaneld as the installed service runs it: settings from its configuration file, readiness
// to the service manager, the certificate reloaded on SIGHUP.
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/notify_socket.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Whether a TLS handshake with the server succeeds when only `ca_file` is trusted.
bool server_proves(int port, const std::string& ca_file) {
    // The I/O and TLS contexts are local to the call, so neither a trusted certificate nor a
    // session from an earlier call can influence the answer.
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(ca_file);
    asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
    // An OpenSSL client checks nothing by default; without this the handshake would succeed with
    // any certificate and the function would prove nothing.
    stream.set_verify_mode(asio::ssl::verify_peer);
    asio::error_code ec;
    stream.lowest_layer().connect(
        {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    // A failed connect also answers false, so false means a refused certificate only while the
    // server is known to be listening.
    if (!ec) {
        stream.handshake(asio::ssl::stream_base::client, ec);
    }
    return !ec;
}

// Each test gets its own server, folder and certificates; SetUp returns only once the server has
// reported readiness.
class InstalledService : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "old");
        fs::create_directories(dir.path() / "new");
        fs::create_directories(dir.path() / "store");
        first = make_certificate(dir.path() / "old");
        renewed = make_certificate(dir.path() / "new");
        // The files the service is configured with, renewed in place later.
        fs::copy_file(first.cert_file, dir.file("cert.pem"));
        fs::copy_file(first.key_file, dir.file("key.pem"));
        // Port 0 lets the system choose a free port; the one chosen comes back through the port
        // file.
        write_file(dir.file("quorvaneld.conf"),
                   "data = " + dir.file("store") + "\nlisten = 127.0.0.1:0\ncert = " +
                       dir.file("cert.pem") + "\nkey = " + dir.file("key.pem") + "\nworkers = 2\n");
        ASSERT_TRUE(notices.bound());
        env.set("NOTIFY_SOCKET", notices.path()).set("LOG", log_file);
        // The shell sends standard error to $LOG and then replaces itself by exec, so server.pid()
        // is quorvaneld's own process and the signals below reach it directly.
        ASSERT_EQ(
            platform::start_process({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>\"$LOG\"",
                                     std::string(QORVEX_BIN_DIR) + "/quorvaneld", "--config",
                                     dir.file("quorvaneld.conf"), "--port-file", dir.file("port")},
                                    {}, server),
            0);
        // The port file is read only after READY=1; before that it may be missing or empty, and
        // std::stoi would throw.
        ASSERT_EQ(notices.next(seconds(20)), "READY=1") << log();
        port = std::stoi(read_file(dir.file("port")));
    }
    void TearDown() override { server.terminate(); }

    std::string log() const { return read_file(log_file); }

    // Declared first because the log and the socket take their paths from it, and so destroyed
    // last, after the server.
    TempDir dir;
    std::string log_file = dir.file("server.log");
    NotifySocket notices{dir.file("notify")};
    ScopedEnv env;
    TestCertificate first;
    TestCertificate renewed;
    platform::ChildProcess server;
    int port = 0;
};

TEST_F(InstalledService, RunsFromItsConfigurationFileAndReloadsTheCertificateOnHangUp) {
    EXPECT_TRUE(fs::exists(dir.path() / "store" / "quorvanel.db")) << "the file's store is used";
    EXPECT_TRUE(server_proves(port, first.cert_file));

    // Both files are replaced before the signal, so the reload cannot meet a certificate with the
    // other one's key.
    fs::copy_file(renewed.cert_file, dir.file("cert.pem"), fs::copy_options::overwrite_existing);
    fs::copy_file(renewed.key_file, dir.file("key.pem"), fs::copy_options::overwrite_existing);
    ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
    EXPECT_TRUE(eventually([&] { return server_proves(port, renewed.cert_file); }, seconds(20)))
        << log();
    EXPECT_FALSE(server_proves(port, first.cert_file));

    // A half-written renewal is refused and the certificate in use stays.
    write_file(dir.file("cert.pem"), "-----BEGIN CERTIFICATE-----\nMIIB");
    ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
    // The refusal has to be in the log before the next handshake; otherwise that check could pass
    // simply because the reload had not been tried yet.
    EXPECT_TRUE(eventually(
        [&] { return log().find("certificate not reloaded") != std::string::npos; }, seconds(20)));
    EXPECT_TRUE(server_proves(port, renewed.cert_file));
    EXPECT_TRUE(server.running());

    ASSERT_EQ(::kill(server.pid(), SIGTERM), 0);
    std::string notice;
    // Status notices may come before the stop notice; rfind from position 0 matches only a text
    // that begins with STATUS=.
    do {
        notice = notices.next(seconds(20));
    } while (notice.rfind("STATUS=", 0) == 0);
    EXPECT_EQ(notice, "STOPPING=1");
    ASSERT_TRUE(server.wait_for(seconds(20)));
    EXPECT_EQ(server.status().code, 0);
}

} // namespace
} // namespace qorvex::test
