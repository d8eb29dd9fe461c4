/*
 * Provides the servers, accounts, certificate and client configurations that the integration tests
 * run against. Before the first test the environment at the end creates a work folder, a
 * certificate and the accounts, starts the shared server and writes the configurations, which need
 * its port. Tests that must kill or configure a server get their own from own_server, with the
 * same certificate and accounts. A data folder is tied to its database through one map guarded by
 * a mutex, so that administration, server and tests all reach the same records. ServerProcess owns
 * the child process and kills it at the latest in its destructor.
 */
#include "server_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

#include "server/admin.h"
#include "support/postgres_store.h"

// Handed to posix_spawn, so the server runs with the tests' environment.
extern char** environ;

namespace qorvex::test {

namespace fs = std::filesystem;

namespace {

// The certificate is given as both issuer and subject, as it is self-signed. X509_add_ext stores a
// copy, so ext has to be freed here.
void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

// Runs the admin command inside the test process and returns its exit code; its output is dropped.
// input stands in for the keyboard, such as the password line of user-add. The options are put in
// front, so {"context-add", "OUTRO"} becomes --data, the folder, then the command.
int admin_on(const fs::path& data, std::vector<std::string> args, const std::string& input) {
    if (const std::string database = store_database(data); !database.empty()) {
        args.insert(args.begin(), {"--database", database});
    }
    args.insert(args.begin(), {"--data", data.string()});
    std::istringstream in(input);
    std::ostringstream out, err;
    return server::run_admin(args, in, out, err);
}

namespace {

std::mutex databases_mutex;
std::map<fs::path, std::string> databases;

// Gives different spellings of a folder one key: "w/./data" and "w/data" lead to the same
// database. Symbolic links are not resolved.
fs::path store_key(const fs::path& data) {
    return fs::absolute(data).lexically_normal();
}

} // namespace

bool store_is_shared() {
    const char* kind = std::getenv("QORVEX_TEST_STORE");
    return kind != nullptr && std::string(kind) == "postgres";
}

// Returns an empty string unless the tests run on postgres, and callers then leave out --database.
// Otherwise the first call for a folder creates a schema and later calls return the same one.
std::string store_database(const fs::path& data) {
    if (!store_is_shared()) {
        return "";
    }
    // Held while the schema is created too, so two threads asking for the same folder can't make
    // two.
    std::lock_guard lock(databases_mutex);
    auto& database = databases[store_key(data)];
    if (database.empty()) {
        database = fresh_store_schema();
        std::istringstream in;
        std::ostringstream out, err;
        // Calls run_admin directly because admin_on would come back to store_database and lock the
        // mutex this thread already holds.
        if (server::run_admin({"--data", data.string(), "--database", database, "schema-update"},
                              in, out, err) != 0) {
            ADD_FAILURE() << "schema-update failed: " << err.str();
        }
    }
    return database;
}

TestCertificate make_certificate(const fs::path& folder) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day from now, which leaves room for small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signed last, since the signature covers all that was set before it.
    X509_sign(cert, key, EVP_sha256());

    TestCertificate out;
    out.cert_file = (folder / "cert.pem").string();
    out.key_file = (folder / "key.pem").string();
    FILE* f = std::fopen(out.cert_file.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(out.key_file.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);

    // The pin is the SHA-256 of the public key in DER form, in base64 behind "sha256//", the form
    // curl uses. With der null, i2d_PUBKEY allocates the buffer itself. 32 bytes encode to 44
    // characters and a null, which fit in 64.
    unsigned char* der = nullptr;
    int der_len = i2d_PUBKEY(key, &der);
    unsigned char digest[32];
    EVP_Digest(der, static_cast<std::size_t>(der_len), digest, nullptr, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    unsigned char b64[64];
    EVP_EncodeBlock(b64, digest, 32);
    out.pin = "sha256//" + std::string(reinterpret_cast<char*>(b64));
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// run_files_ is built from the member data_, not from the moved parameter, so the class must
// declare data_ first. No process runs until start is called.
ServerProcess::ServerProcess(fs::path data, const TestCertificate& cert,
                             std::vector<std::string> extra)
    : data_(std::move(data)), run_files_(data_), cert_(cert), extra_(std::move(extra)) {}

ServerProcess::~ServerProcess() {
    kill_now();
}

// Returns true once the server has written its port. On a restart port_ still holds the port of
// the last run, so clients configured earlier find the server again.
bool ServerProcess::start() {
    fs::path port_file = run_files_ / "port";
    // A port file from an earlier run would end the wait below at once, before the new process is
    // listening.
    fs::remove(port_file);
    std::vector<std::string> args = {std::string(QORVEX_BIN_DIR) + "/quorvaneld",
                                     "--data",
                                     data_.string(),
                                     "--listen",
                                     "127.0.0.1:" + std::to_string(port_),
                                     "--cert",
                                     cert_.cert_file,
                                     "--key",
                                     cert_.key_file,
                                     "--port-file",
                                     port_file.string(),
                                     "--idle-seconds",
                                     "10"};
    if (const std::string database = store_database(data_); !database.empty()) {
        args.insert(args.end(), {"--database", database});
    }
    args.insert(args.end(), extra_.begin(), extra_.end());
    if (open_files_ > 0) {
        std::string limit = std::to_string(open_files_);
        // prlimit sets the limit on open files and then runs the server in its place. Its full
        // path is needed because posix_spawn doesn't search PATH.
        args.insert(args.begin(), {"/usr/bin/prlimit", "--nofile=" + limit + ":" + limit, "--"});
    }
    // These pointers refer to the strings in args, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = (run_files_ / "server.log").string();
    // Sends the server's standard error to the log. O_APPEND keeps the lines of earlier starts, so
    // a test can compare one run with the next.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        return false;
    }
    // Up to 200 tries 50 ms apart, about 10 seconds. After a timeout the child may still be
    // running; pid_ is kept so that kill_now can end it.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(port_file);
        if (in >> port_) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Waits for the process to end by itself. status gets the exit code, or 128 plus the signal
// number, so SIGKILL (9) gives 137. On a timeout, or with no process, it returns false and leaves
// status alone.
bool ServerProcess::ended_within(std::chrono::seconds limit, int& status) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            // The process has been reaped and its number may be given to another one, so kill_now
            // must not signal it any more.
            pid_ = -1;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Gives the server no chance to tidy up, which the crash tests rely on. It waits for the end of
// the process, so a start right afterwards doesn't meet the old one. Without a process it does
// nothing.
void ServerProcess::kill_now() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

// True only when the server ended within the limit after SIGTERM; the exit code is not looked at.
// If it had to be killed, or none was running, the result is false.
bool ServerProcess::terminate_within(std::chrono::seconds limit) {
    if (pid_ <= 0) {
        return false;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (ended_within(limit, status)) {
        return true;
    }
    kill_now();
    return false;
}

std::string ServerProcess::log() const {
    return read_file((run_files_ / "server.log").string());
}

// The order matters: contexts before their users, users and group before the membership and the
// rule. A failed ASSERT leaves only this function, so the caller carries on with the accounts made
// so far.
void create_accounts(const fs::path& data, const fs::path& work) {
    ASSERT_EQ(admin_on(data, {"--create", "context-add", "ACME"}), 0);
    ASSERT_EQ(admin_on(data, {"context-add", "OUTRO"}), 0);
    for (std::string user : {"ana", "beta", "carla"}) {
        ASSERT_EQ(admin_on(data, {"user-add", "ACME", user, "Nome", user}, "senha-" + user + "\n"),
                  0);
    }
    ASSERT_EQ(admin_on(data, {"user-add", "OUTRO", "zeca"}, "senha-zeca\n"), 0);
    ASSERT_EQ(admin_on(data, {"group-add", "ACME", "fin"}), 0);
    ASSERT_EQ(admin_on(data, {"member-add", "ACME", "FIN", "BETA"}), 0);
    write_file((work / "t7.txt").string(), "Nota=%Arquivo%\nQuem=%Origem% para %Destino%\n"
                                           "Tarefa=%Tarefa%\n[Injetada]\n");
    write_file((work / "t12.txt").string(), "Tipo=doze\n");
    ASSERT_EQ(
        admin_on(data, {"template-add", "ACME", "7", "Notas fiscais", (work / "t7.txt").string()}),
        0);
    ASSERT_EQ(admin_on(data, {"template-add", "ACME", "12", "Doze & <outros>",
                              (work / "t12.txt").string()}),
              0);
    ASSERT_EQ(admin_on(data, {"rule-add", "ACME", "ANA", "BETA", "7"}), 0);
}

// Writes the user's api.ini and returns its path. logon builds the path "cfg-" plus user by
// itself, so the folder name must stay the same in both. With pin_only the file names the key's
// pin instead of the CA file and goes to a folder of its own.
std::string client_config(const fs::path& work, const std::string& user, int port,
                          const TestCertificate& cert, bool pin_only) {
    fs::path folder = work / ("cfg-" + user + (pin_only ? "-pin" : ""));
    fs::create_directories(folder);
    std::string keys = (folder / "chaves.ini").string();
    std::ostringstream ini;
    ini << "[Conexao]\nServidor=127.0.0.1\nPortaTcp=" << port << "\nTls=Sim\n";
    if (pin_only) {
        ini << "PinChavePublica=" << cert.pin << "\n";
    } else {
        ini << "CaArquivo=" << cert.cert_file << "\n";
    }
    ini << "TempoConexao=5\nTempoInatividade=5\n[Cifragem]\nChaveEnvio=parceiro\nArquivoChaves="
        << keys << "\n";
    write_file((folder / "api.ini").string(), ini.str());
    // carla's key differs from the others' under the same name, and zeca gets no key file although
    // the ini names one.
    std::string key = user == "carla" ? std::string(64, 'c') : std::string(64, 'a');
    if (user != "zeca") {
        write_file(keys, "[Chaves]\nparceiro=" + key + "\n");
        fs::permissions(keys, fs::perms::owner_read | fs::perms::owner_write);
    }
    return (folder / "api.ini").string();
}

// Created on first use and kept until the program ends; the environment's SetUp fills it in.
Shared& shared() {
    static Shared s;
    return s;
}

// The server is returned without being started. It uses the shared certificate, so that has to
// exist already.
std::unique_ptr<ServerProcess> own_server(const fs::path& folder, std::vector<std::string> extra) {
    fs::create_directories(folder / "data");
    create_accounts(folder / "data", folder);
    return std::make_unique<ServerProcess>(folder / "data", shared().cert, std::move(extra));
}

// Makes a second server over the first one's records and content, with its own folder for port
// file and log.
std::unique_ptr<ServerProcess> sibling_server(const ServerProcess& first, const fs::path& folder,
                                              std::vector<std::string> extra) {
    // Asked for before the lock is taken, because store_database locks the same mutex.
    const std::string database = store_database(first.data());
    fs::create_directories(folder / "data");
    {
        std::lock_guard lock(databases_mutex);
        databases[store_key(folder / "data")] = database;
    }
    fs::create_directories(first.data() / "content");
    // The link's target is made absolute, as a relative one would be looked up from the folder the
    // link is in. The first server's content folder is created beforehand in case that server has
    // never run.
    fs::create_directory_symlink(fs::absolute(first.data() / "content"),
                                 folder / "data" / "content");
    return std::make_unique<ServerProcess>(folder / "data", shared().cert, std::move(extra));
}

// For the shared server only: it uses the configuration SetUp wrote for the user.
int logon(quorvanel::TQuorvanelAPIX& api, const std::string& user, const std::string& context) {
    auto& s = shared();
    api.ArqConfigPadrao = (s.work / ("cfg-" + user) / "api.ini").string();
    api.NomeModulo = "tests";
    return api.f_AbreSessao(context, user, "senha-" + user);
}

// A file that can't be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The same seed and size give the same bytes on each run, so a failure can be repeated.
std::string random_content(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (auto& c : out) {
        c = static_cast<char>(gen());
    }
    return out;
}

// Starts the shared server once for the whole binary.
class QuorvanelEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        auto& s = shared();
        s.work = fs::temp_directory_path() /
                 ("qorvex-quorvanel-" + std::to_string(std::random_device{}()));
        fs::create_directories(s.work / "data");
        s.cert = make_certificate(s.work);
        create_accounts(s.work / "data", s.work);
        s.server = std::make_unique<ServerProcess>(s.work / "data", s.cert,
                                                   std::vector<std::string>{"--content-days", "0"});
        ASSERT_TRUE(s.server->start()) << "quorvaneld did not start";
        for (const char* user : {"ana", "beta", "carla", "zeca"}) {
            client_config(s.work, user, s.server->port(), s.cert);
        }
        // A second configuration for beta, in cfg-beta-pin, that relies on the pin alone.
        client_config(s.work, "beta", s.server->port(), s.cert, true);
    }
    void TearDown() override {
        auto& s = shared();
        // Ends the server before its folder is removed under it.
        s.server.reset();
        std::error_code ec;
        fs::remove_all(s.work, ec);
    }
};

// Initialising this constant registers the environment before the tests run. GoogleTest takes
// ownership of the object and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QuorvanelEnvironment);

} // namespace qorvex::test
