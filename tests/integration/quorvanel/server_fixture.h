#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

#include "quorvanel/quorvanel_api.h"
#include "support/temp_dir.h"

namespace qorvex::test {

// A self-signed certificate for 127.0.0.1 made with OpenSSL, and the pin of its public key.
struct TestCertificate {
    std::string cert_file;
    std::string key_file;
    std::string pin;
};
TestCertificate make_certificate(const std::filesystem::path& folder);

// One quorvaneld process on loopback with its own store. Started on a free port; restart()
// brings it back on the same port and store after kill().
class ServerProcess {
public:
    ServerProcess(std::filesystem::path data, const TestCertificate& cert,
                  std::vector<std::string> extra = {});
    ~ServerProcess();
    bool start();
    void kill_now();
    // SIGTERM, then waits up to limit for the process to end; true when it ended by itself
    // (otherwise it is killed).
    bool terminate_within(std::chrono::seconds limit);
    // Port file and log in folder instead of the data folder, for instances sharing one.
    void keep_run_files_in(std::filesystem::path folder) { run_files_ = std::move(folder); }
    // Waits up to limit for the process to end by itself; then reaps it and gives its exit
    // status (or 128 + the signal).
    bool ended_within(std::chrono::seconds limit, int& status);
    // Started under this limit of open descriptors (0: inherited).
    void limit_open_files(int count) { open_files_ = count; }
    // What the server wrote to its log so far.
    std::string log() const;
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& data() const { return data_; }

private:
    std::filesystem::path data_;
    std::filesystem::path run_files_;
    TestCertificate cert_;
    std::vector<std::string> extra_;
    pid_t pid_ = -1;
    int port_ = 0;
    int open_files_ = 0;
};

// The metadata store of the server on a data folder: "" for the SQLite file in it, or, when the
// environment variable QORVEX_TEST_STORE is "postgres", the connection string of a schema of its
// own on the binary's PostgreSQL server (created and brought up to date on first use). ctest runs
// every test of these binaries once with each store.
std::string store_database(const std::filesystem::path& data);

// `quorvaneld admin` on the store of a data folder; its exit code.
int admin_on(const std::filesystem::path& data, std::vector<std::string> args,
             const std::string& input = {});

// Context ACME: users ANA, BETA, CARLA (password "senha-<login>"), group FIN = {BETA}, protocol
// templates 7 and 12 with the rule ANA x BETA -> 7. Context OUTRO: user ZECA. Key "parceiro"
// shared by ANA and BETA; CARLA has a different key of the same name; ZECA has none.
void create_accounts(const std::filesystem::path& data, const std::filesystem::path& work);

// A control configuration for a user: the file name for ArqConfigPadrao.
std::string client_config(const std::filesystem::path& work, const std::string& user, int port,
                          const TestCertificate& cert, bool pin_only = false);

// The shared server of the test binary.
struct Shared {
    std::filesystem::path work;
    TestCertificate cert;
    std::unique_ptr<ServerProcess> server;
};
Shared& shared();

// A server of the test's own on a fresh store in folder (accounts as above), for a test that
// kills it, counts what it stored or starts it with other options; not yet started.
std::unique_ptr<ServerProcess> own_server(const std::filesystem::path& folder,
                                          std::vector<std::string> extra = {});

// A second instance beside first, as behind a load balancer: a data folder of its own (port file,
// log) with first's metadata store and content folder. Only PostgreSQL can be shared so.
std::unique_ptr<ServerProcess> sibling_server(const ServerProcess& first,
                                              const std::filesystem::path& folder,
                                              std::vector<std::string> extra = {});

// True when the servers of this run keep their metadata on PostgreSQL.
bool store_is_shared();

// Logs api on as user of ACME (or context) through the shared server.
int logon(quorvanel::TQuorvanelAPIX& api, const std::string& user,
          const std::string& context = "ACME");

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
std::string random_content(std::size_t size, unsigned seed);

} // namespace qorvex::test
