/*
 * Runs the FTP, FTPS and SFTP servers the tests talk to, as child processes on the loopback
 * interface. The single FtpServers object makes one temporary folder holding keys, accounts,
 * configurations, logs and the servers' files. Its port methods start a server at the first
 * request and remember the port, and connection() builds on them: asking for a link's settings is
 * what brings its server up. Each process goes into one shared list, which the test environment at
 * the end empties before the folder is removed. A failed start is reported as an exception.
 */
#include "ftp_servers.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/tcp_connect.h"
#include "support/file_text.h"
#include "support/free_port.h"

// libcurl 7.88 loses a few bytes it copies during logins to the scripted server (in its own
// frames, below curl_easy_perform); the leak checker is told to leave libcurl's own allocations.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker looks this function up by its C name. The pattern matches leaks with a
    // libcurl.so frame in their allocation stack, so leaks in the tests' own code are still
    // reported.
    return "leak:libcurl.so\n";
}

namespace qorvex::test {

namespace fs = std::filesystem;

namespace {

// An absolute path, so the PATH of whoever runs the tests does not choose the interpreter.
const char* const kPython = "/usr/bin/python3";
// mod_digest answers HASH and XSHA256, so uploads to proftpd are checked by their digest.
const std::string kDigests = "LoadModule mod_digest.c\nDigestEngine on\n";

// Owns every server process started here. It lives outside FtpServers so that the processes can
// still be reached when that object's constructor throws half way.
std::vector<platform::ChildProcess>& children() {
    static std::vector<platform::ChildProcess> list;
    return list;
}

// The list is emptied at the end, so a second call finds nothing to stop.
void stop_children() {
    for (auto& child : children()) {
        child.terminate(std::chrono::milliseconds(1000));
    }
    children().clear();
}

// Set once the servers are all up. A start that failed half way must not be tried again at the
// end of the run only to stop what it had started.
bool& servers_started() {
    static bool started = false;
    return started;
}

// Runs a short command to its end and returns its output. Not starting, running past 30 seconds
// and a non-zero exit status all throw alike. The message names only the program, as some
// arguments are passwords or passphrases.
std::string run(const std::vector<std::string>& words) {
    const auto result = platform::run_capture(words, std::chrono::seconds(30));
    if (result.error != 0 || !result.finished || result.status.code != 0) {
        throw std::runtime_error("fixture command failed: " + words[0]);
    }
    return result.output;
}

// For programs that stay running. It returns as soon as the process exists, not when it accepts
// connections, so callers follow it with wait_listening() or a wait of their own.
void start(const std::vector<std::string>& words, const fs::path& folder) {
    platform::ChildProcess child;
    if (platform::start_process(words, folder.string(), child) != 0) {
        throw std::runtime_error("cannot start " + words[0]);
    }
    children().push_back(std::move(child));
}

// Tries to connect until something accepts: up to 200 tries with 25 ms between them, so about 5
// seconds when each is refused at once. The probing connection is closed straight away, but a
// server may still log it.
void wait_listening(int port, const std::string& what) {
    for (int i = 0; i < 200; ++i) {
        platform::TcpConnectError error;
        const int fd = platform::tcp_connect("127.0.0.1", port, false, 1000, error);
        if (fd >= 0) {
            platform::close_socket(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    throw std::runtime_error(what + " did not start");
}

// Without a line break find() gives npos, and the whole text is returned.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// "sha256//<base64>" of the certificate's public key.
std::string public_key_pin(const std::string& cert_file) {
    // The digest is taken over the DER form of the whole public key structure, algorithm included,
    // which is what libcurl compares a "sha256//" pin with.
    std::FILE* file = std::fopen(cert_file.c_str(), "r");
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    unsigned char* der = nullptr;
    // With der null, i2d_PUBKEY allocates the buffer itself, hence OPENSSL_free below. The key is
    // only borrowed from the certificate, which must therefore outlive this call.
    const int length = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    unsigned char digest[32];
    EVP_Digest(der, static_cast<std::size_t>(length), digest, nullptr, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    X509_free(cert);
    // 32 digest bytes encode to 44 characters and a closing zero, so 64 are enough.
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, 32);
    return "sha256//" + std::string(reinterpret_cast<char*>(encoded));
}

// The settings every proftpd instance shares. The pid file, scoreboard and log carry the
// instance's name, so several can run from one folder, and proftpd_sessions() finds the scoreboard
// by that same name. The text ends with a line break, so the caller can append its own directives
// directly.
std::string proftpd_common(const fs::path& root, const std::string& name, int port) {
    const std::string dir = root.string();
    std::string conf = "ServerName \"qorvex-teste\"\nServerType standalone\nDefaultServer on\n"
                       "Port " +
                       std::to_string(port) +
                       "\nDefaultAddress 127.0.0.1\nSocketBindTight on\nUseIPv6 off\n"
                       "PidFile " +
                       dir + "/" + name + ".pid\nScoreboardFile " + dir + "/" + name +
                       ".scoreboard\nDelayTable none\nWtmpLog off\nUseReverseDNS off\n"
                       "AuthOrder mod_auth_file.c\nAuthUserFile " +
                       dir + "/passwd\nAuthGroupFile " + dir +
                       "/group\nRequireValidShell off\nAllowOverwrite on\n"
                       "AllowStoreRestart on\nAllowRetrieveRestart on\nTransferLog none\n"
                       "SystemLog " +
                       dir + "/" + name + ".log\nModulePath /usr/lib/proftpd\n";
    if (platform::is_root()) {
        // The virtual user maps to root here; each login is kept inside its home.
        conf += "User root\nGroup root\nRootLogin on\nDefaultRoot ~\n";
    }
    return conf;
}

} // namespace

// Built at the first call, so a test binary that never asks for a server starts none. If the
// constructor throws, the next call would run it again from the beginning.
FtpServers& FtpServers::get() {
    static FtpServers servers;
    return servers;
}

FtpServers::FtpServers() {
    // A writable array, because mkdtemp puts the chosen name in place of the X characters.
    char pattern[] = "/tmp/qorvex-ftp-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
    home_ = root_ / "home";
    // The scripted, keyboard and fault servers each get a folder apart from home_, so files left
    // by tests of one do not show up in another's listings.
    scripted_root_ = root_ / "scripted";
    keyboard_root_ = root_ / "keyboard";
    fault_ftp_root_ = root_ / "fault-ftp";
    fault_sftp_root_ = root_ / "fault-sftp";
    fs::create_directories(fault_ftp_root_);
    fs::create_directories(fault_sftp_root_);
    fs::create_directories(home_);
    fs::create_directories(scripted_root_);
    fs::create_directories(keyboard_root_);
    make_keys();
    // Kept as the last step: an exception above leaves the flag false, and the final clean-up then
    // stops the children without calling get().
    servers_started() = true;
}

// Prepares all that the servers and clients must agree on: certificate, accounts, host key, client
// keys and the SSH agent. It runs before any server, whose configuration names these files.
void FtpServers::make_keys() {
    const std::string dir = root_.string();
    cert_file_ = dir + "/cert.pem";
    key_file_ = dir + "/key.pem";
    // -nodes leaves the key unencrypted, so proftpd can load it without asking for a passphrase.
    // The alternative names cover both the address and localhost, so a client checking either one
    // accepts the certificate.
    run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-keyout", key_file_, "-out", cert_file_, "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    pin_ = public_key_pin(cert_file_);
    known_hosts_ = dir + "/known_hosts";
    write_text(known_hosts_, "");
    // openssl ends its output with a line break, which would split the account line if it were
    // kept. The password is the one connection() gives by default.
    const std::string hash =
        first_line(run({"openssl", "passwd", "-6", "-salt", "qorvexsal", "senha123"}));
    std::string users;
    // Both users share the password, the home folder and the user id of the test process, so what
    // they upload belongs to the account running the tests, which can then read and delete it.
    for (const char* user : {"ana", "bia"}) {
        users += std::string(user) + ":" + hash + ":" + std::to_string(::getuid()) + ":" +
                 std::to_string(::getgid()) + "::" + home_.string() + ":/bin/false\n";
    }
    write_text(dir + "/passwd", users);
    write_text(dir + "/group", "grupo:x:" + std::to_string(::getgid()) + ":\n");
    // fs::permissions replaces the mode, so group and others lose whatever access the umask had
    // left them. These files hold password hashes and a private key.
    for (const char* name : {"passwd", "group", "key.pem"}) {
        fs::permissions(dir + "/" + name, fs::perms::owner_read | fs::perms::owner_write);
    }
    // One host key serves all the SSH servers here, whether sshd, proftpd or the Python script, so
    // their known_hosts entries differ only in the port.
    host_key_ = dir + "/host_key";
    run({"ssh-keygen", "-q", "-t", "ecdsa", "-b", "256", "-m", "PEM", "-N", "", "-f", host_key_});
    // This key is protected by the passphrase that connection() supplies for SftpKey. The second
    // one, id_agente, is loaded into the agent below. Both are authorized, so sshd accepts a login
    // with either.
    client_key_ = dir + "/id_cliente";
    run({"ssh-keygen", "-q", "-t", "ecdsa", "-b", "256", "-m", "PEM", "-N", "frase-secreta", "-f",
         client_key_});
    const std::string agent_key = dir + "/id_agente";
    run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", agent_key});
    write_text(dir + "/authorized_keys",
               read_text(client_key_ + ".pub") + read_text(agent_key + ".pub"));
    agent_socket_ = dir + "/agent.sock";
    // -D keeps the agent in the foreground, so the child held is the agent itself and can be
    // stopped with the rest. ssh-add finds it through SSH_AUTH_SOCK, which must be set before the
    // loop below.
    start({"ssh-agent", "-D", "-a", agent_socket_}, root_);
    ::setenv("SSH_AUTH_SOCK", agent_socket_.c_str(), 1);
    // The agent's socket file appears when it is bound, a moment before it listens: until then
    // ssh-add is refused, so it is tried again for as long as the agent may take to start.
    for (int i = 0;; ++i) {
        try {
            run({"ssh-add", "-q", agent_key});
            break;
        } catch (const std::runtime_error&) {
            // 200 pauses of 25 ms make about 5 seconds. After that the last failure is passed on
            // as it was.
            if (i == 200) {
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
}

std::string FtpServers::ssh_user() const {
    return platform::user_name();
}

// -n keeps proftpd from detaching, so terminating the child ends the server. The port is returned
// only once it accepts connections, and a caller that stores the result keeps 0 when this throws.
int FtpServers::start_proftpd(const std::string& name, const std::string& module_conf) {
    const int port = free_port();
    const std::string conf_file = root_.string() + "/" + name + ".conf";
    write_text(conf_file, proftpd_common(root_, name, port) + module_conf);
    start({"proftpd", "-n", "-q", "-c", conf_file}, root_);
    wait_listening(port, "proftpd " + name);
    return port;
}

// The options go in as they are, directly before the TLSLog line, so each of them must end with a
// line break.
std::string FtpServers::tls_conf(const std::string& name, const std::string& options) const {
    return "LoadModule mod_tls.c\nTLSEngine on\nTLSProtocol TLSv1.2 TLSv1.3\n"
           "TLSECCertificateFile " +
           cert_file_ + "\nTLSECCertificateKeyFile " + key_file_ + "\n" + options + "TLSLog " +
           root_.string() + "/" + name + "-tls.log\n";
}

// Adds the entry in the form OpenSSH uses for ports other than 22, with the host in brackets
// followed by the port. It appends, since every SSH server started adds its own line to the same
// file.
void FtpServers::trust_host_key(int port) {
    std::ofstream(known_hosts_, std::ios::app)
        << "[127.0.0.1]:" << port << " " << first_line(read_text(host_key_ + ".pub")) << "\n";
}

// TLS is offered but not required, so this one server takes plain FTP, explicit FTPS and FTPS with
// clear data connections. Its log holds whole command lines (%r), for tests that check what the
// client sent.
int FtpServers::ftp_port() {
    if (ftp_port_ == 0) {
        ftp_port_ = start_proftpd(
            "ftp", kDigests + "LogFormat pedidos \"%r\"\nExtendedLog " + ftp_log() +
                       " ALL pedidos\n" +
                       tls_conf("ftp", "TLSRequired off\nTLSOptions NoSessionReuseRequired\n"));
    }
    return ftp_port_;
}

// UseImplicitSSL makes the server expect the TLS handshake as soon as the client connects, so it
// cannot share a port with the explicit servers.
int FtpServers::implicit_port() {
    if (implicit_port_ == 0) {
        implicit_port_ = start_proftpd(
            "implicit",
            kDigests +
                tls_conf("implicit",
                         "TLSRequired on\nTLSOptions NoSessionReuseRequired UseImplicitSSL\n"));
    }
    return implicit_port_;
}

// Loads no TLS module, so a client asking for TLS is refused. The log keeps only the command names
// (%m), without their arguments.
int FtpServers::no_tls_port() {
    if (no_tls_port_ == 0) {
        no_tls_port_ = start_proftpd("sem-tls", "LogFormat comandos \"%m\"\nExtendedLog " +
                                                    no_tls_log() + " ALL comandos\n");
    }
    return no_tls_port_;
}

// Ends a control connection after one second without commands. It is separate from ftp_port() so
// that slower tests there do not lose their sessions.
int FtpServers::idle_port() {
    if (idle_port_ == 0) {
        idle_port_ =
            start_proftpd("ocioso", "TimeoutIdle 1\nLogFormat pedidos \"%r\"\nExtendedLog " +
                                        idle_log() + " ALL pedidos\n");
    }
    return idle_port_;
}

std::string FtpServers::idle_log() const {
    return root_.string() + "/ocioso-pedidos.log";
}

std::vector<int> FtpServers::proftpd_sessions(const std::string& name,
                                              const std::string& user) const {
    // proftpd logs nothing when it ends an idle session; its scoreboard tells who is on, a line
    // per session: its process, then its user (a connection still logging on has none yet).
    std::istringstream lines(run({"ftpwho", "-f", root_.string() + "/" + name + ".scoreboard"}));
    std::vector<int> pids;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string pid;
        std::string who;
        words >> pid >> who;
        // Headings and totals are skipped because their first word is not all digits. A line
        // starting "4321 ana" gives 4321 when user is "ana" or empty, and nothing when it is
        // "bia".
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos &&
            (user.empty() || who == user)) {
            pids.push_back(std::stoi(pid));
        }
    }
    return pids;
}

bool FtpServers::idle_server_has_sessions() const {
    return !proftpd_sessions("ocioso").empty();
}

// start_sshd() names its log after the server, so this must follow the name that sshd_port()
// passes.
std::string FtpServers::sshd_log() const {
    return root_.string() + "/sshd.log";
}

std::string FtpServers::ftp_log() const {
    return root_.string() + "/ftp-pedidos.log";
}

std::string FtpServers::no_tls_log() const {
    return root_.string() + "/sem-tls-comandos.log";
}

// Here TLS is required, for data connections too, so a client that leaves them clear cannot
// transfer.
int FtpServers::protected_data_port() {
    if (protected_data_port_ == 0) {
        protected_data_port_ = start_proftpd(
            "dados-protegidos",
            kDigests + tls_conf("dados-protegidos",
                                "TLSRequired on\nTLSOptions NoSessionReuseRequired\n"));
    }
    return protected_data_port_;
}

// SFTP served by proftpd, because it can check passwords against the passwd file made here,
// whereas sshd knows only the machine's real accounts.
int FtpServers::sftp_password_port() {
    if (sftp_password_port_ == 0) {
        sftp_password_port_ = start_proftpd(
            "sftp", "LoadModule mod_sftp.c\nSFTPEngine on\nSFTPHostKey " + host_key_ +
                        "\nSFTPAuthMethods password\nSFTPLog " + root_.string() + "/sftp.log\n");
        trust_host_key(sftp_password_port_);
    }
    return sftp_password_port_;
}

// The extra options come last, and sshd keeps the first value it reads for a keyword: they can add
// settings but not change one already given. StrictModes is off because the authorized_keys file
// lies under /tmp, which others can write to, and sshd would otherwise ignore it.
int FtpServers::start_sshd(const std::string& name, const std::string& options) {
    const int port = free_port();
    const std::string dir = root_.string();
    std::string conf = "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " +
                       host_key_ + "\nPidFile " + dir + "/" + name + ".pid\nAuthorizedKeysFile " +
                       dir +
                       "/authorized_keys\nStrictModes no\nUsePAM no\n"
                       "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                       "PubkeyAuthentication yes\nPermitRootLogin prohibit-password\n"
                       "Subsystem sftp internal-sftp -d " +
                       home_.string() + "\n" + options;
    write_text(dir + "/" + name + "_config", conf);
    if (platform::is_root()) {
        fs::create_directories("/run/sshd"); // sshd's privilege separation folder
    }
    // sshd runs itself again for its connections and insists on being started by an absolute path.
    // -D keeps it in the foreground as our child, and -E sends its log to the file that the log
    // methods name.
    start({"/usr/sbin/sshd", "-D", "-f", dir + "/" + name + "_config", "-E",
           dir + "/" + name + ".log"},
          root_);
    wait_listening(port, name);
    trust_host_key(port);
    return port;
}

int FtpServers::sshd_port() {
    if (sshd_port_ == 0) {
        sshd_port_ = start_sshd("sshd", "");
    }
    return sshd_port_;
}

// The one-second limits get a server of their own, so that sessions on sshd_port() are not cut.
int FtpServers::idle_sshd_port() {
    if (idle_sshd_port_ == 0) {
        // The SFTP channel of an idle session is closed after a second, the connection once it
        // has no channel left.
        idle_sshd_port_ =
            start_sshd("sshd-ocioso", "ChannelTimeout session:subsystem:sftp=1s\n"
                                      "UnusedConnectionTimeout 1s\nLogLevel VERBOSE\n");
    }
    return idle_sshd_port_;
}

std::string FtpServers::idle_sshd_log() const {
    return root_.string() + "/sshd-ocioso.log";
}

int FtpServers::sftp_keyboard_port() {
    if (sftp_keyboard_port_ == 0) {
        const int port = free_port();
        start({kPython, "-B",
               std::string(QORVEX_SOURCE_DIR) + "/tests/integration/ftp/scripted_ssh_server.py",
               std::to_string(port), keyboard_root_.string(), host_key_, "ana", kKeyboardAnswer,
               root_.string() + "/keyboard.log"},
              root_);
        wait_listening(port, "scripted SSH server");
        // Stored only after the server has answered, so a failed start is not remembered as a
        // working port.
        sftp_keyboard_port_ = port;
        trust_host_key(port);
    }
    return sftp_keyboard_port_;
}

// Starts a new server at each call and learns its port from a file the script writes. Servers of
// the same mode share that file, and all of them share one log.
int FtpServers::scripted_port(const std::string& mode) {
    const std::string port_file = root_.string() + "/scripted-" + mode + ".port";
    // A file left by an earlier server of this mode would be read at once and give that server's
    // port.
    fs::remove(port_file);
    std::vector<std::string> words{kPython,
                                   "-B", // no compiled files left in the source tree
                                   std::string(QORVEX_SOURCE_DIR) +
                                       "/tests/integration/ftp/scripted_ftp_server.py",
                                   mode,
                                   (mode == "fault" ? fault_ftp_root_ : scripted_root_).string(),
                                   port_file,
                                   scripted_log()};
    if (mode == "fault") {
        words.push_back(fault_file(FtpLink::FaultFtp));
    }
    start(words, root_);
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(port_file);
        int port = 0;
        // Reading fails while the file is absent or still empty, and the wait goes on: 400 tries,
        // 25 ms apart, about 10 seconds.
        if (in >> port) {
            return port;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    throw std::runtime_error("scripted FTP server did not start");
}

const char* fault_step_name(FaultStep step) {
    // The step's numeric value is the index, so the names must stay in the order of the enum, and
    // a new step needs its name at the matching place.
    static constexpr const char* kNames[] = {"connect", "auth",   "open",   "read",  "write",
                                             "close",   "digest", "rename", "delete"};
    return kNames[static_cast<int>(step)];
}

const char* fault_kind_name(FaultKind kind) {
    static constexpr const char* kNames[] = {"cut", "stall", "lie"};
    return kNames[static_cast<int>(kind)];
}

std::string FtpServers::fault_file(FtpLink link) const {
    return root_.string() + (link == FtpLink::FaultFtp ? "/fault-ftp.fault" : "/fault-sftp.fault");
}

// The server is another process, started with the path of this file, so a fault reaches it as a
// line of text such as "read stall".
void FtpServers::set_fault(FtpLink link, FaultStep step, FaultKind kind) {
    write_text(fault_file(link),
               std::string(fault_step_name(step)) + " " + fault_kind_name(kind) + "\n");
}

// Acts on both links, and each fault server's first start calls it. A fault is therefore to be set
// after the ports in use have been asked for, or that start wipes it.
void FtpServers::clear_faults() {
    write_text(fault_file(FtpLink::FaultFtp), "");
    write_text(fault_file(FtpLink::FaultSftp), "");
}

int FtpServers::fault_ftp_port() {
    if (fault_ftp_port_ == 0) {
        clear_faults();
        fault_ftp_port_ = scripted_port("fault");
    }
    return fault_ftp_port_;
}

int FtpServers::fault_sftp_port() {
    if (fault_sftp_port_ == 0) {
        clear_faults();
        const int port = free_port();
        start({kPython, "-B",
               std::string(QORVEX_SOURCE_DIR) + "/tests/integration/ftp/scripted_ssh_server.py",
               std::to_string(port), fault_sftp_root_.string(), host_key_, "ana", kKeyboardAnswer,
               root_.string() + "/fault-sftp.log", fault_file(FtpLink::FaultSftp)},
              root_);
        wait_listening(port, "faulty SSH server");
        fault_sftp_port_ = port;
        trust_host_key(port);
    }
    return fault_sftp_port_;
}

// Fills in settings that suit most links, then lets the case change what differs. Reading the port
// starts the server if need be, so a call can take seconds or throw.
agent::T_CfgFtp FtpServers::connection(FtpLink link) {
    using namespace agent;
    T_CfgFtp cfg;
    cfg.v_ServidorFTP = "127.0.0.1";
    cfg.v_UserNameFtp = "ana";
    cfg.v_PasswordFtp = "senha123";
    cfg.v_ModoPasv = true;
    cfg.v_UseMLIS = true;
    cfg.v_ConnectTimeout = 10000;
    cfg.v_LimiteTempoLeitura = 20000;
    cfg.v_LimiteTempoTransf = 20000;
    cfg.v_DataPortProtection = dpPrivate;
    cfg.v_SSLVersions = set_bit(sslvSSLv23);
    cfg.tls_ca_file = ca_file();
    cfg.ssh_known_hosts = known_hosts();
    switch (link) {
    case FtpLink::Ftp:
        cfg.v_Protocolo = pFTP;
        cfg.v_FtpPort = ftp_port();
        break;
    case FtpLink::FtpsExplicit:
        cfg.v_Protocolo = pFTPS;
        cfg.v_EncriptSSL = esExplicito;
        cfg.v_FtpPort = ftp_port();
        break;
    case FtpLink::FtpsRequiredClearData:
        cfg.v_Protocolo = pFTPS;
        cfg.v_EncriptSSL = esRequerido;
        cfg.v_DataPortProtection = dpClear;
        cfg.v_AuthCmd = acTLS;
        cfg.v_SSLVersions = set_bit(sslvTLSv1_2);
        cfg.v_FtpPort = ftp_port();
        break;
    case FtpLink::FtpsNoTlsServer:
        cfg.v_Protocolo = pFTPS;
        cfg.v_EncriptSSL = esExplicito;
        cfg.v_FtpPort = no_tls_port();
        break;
    case FtpLink::FtpsProtectedData:
        cfg.v_Protocolo = pFTPS;
        cfg.v_EncriptSSL = esExplicito;
        cfg.v_FtpPort = protected_data_port();
        break;
    case FtpLink::FtpsImplicit:
        cfg.v_Protocolo = pFTPS;
        cfg.v_EncriptSSL = esImplicito;
        cfg.v_FtpPort = implicit_port();
        break;
    case FtpLink::SftpKey:
        cfg.v_Protocolo = pSFTP;
        cfg.v_FtpPort = sshd_port();
        // sshd authenticates real accounts, so the login is the user running the tests, and the
        // password is cleared to leave the key as the only credential.
        cfg.v_UserNameFtp = ssh_user();
        cfg.v_PasswordFtp.clear();
        cfg.v_PrivateKeyPath = client_key();
        cfg.v_PassPhrase = "frase-secreta";
        cfg.v_AuthModes = set_bit(amPubKey);
        break;
    case FtpLink::SftpPassword:
        cfg.v_Protocolo = pSFTP;
        cfg.v_FtpPort = sftp_password_port();
        cfg.v_AuthModes = set_bit(amSenha);
        break;
    case FtpLink::SftpKeyboard:
        cfg.v_Protocolo = pSFTP;
        cfg.v_FtpPort = sftp_keyboard_port();
        cfg.v_PasswordFtp = kKeyboardAnswer;
        cfg.v_AuthModes = set_bit(amTecladoInterativo);
        break;
    case FtpLink::Scripted:
        cfg.v_Protocolo = pFTP;
        // Unlike the other links, this one gets a fresh server on every call, so two
        // configurations made here do not point to the same port.
        cfg.v_FtpPort = scripted_port("script");
        cfg.v_PasswordFtp = "senha";
        cfg.v_Account = "conta-9";
        break;
    case FtpLink::FaultFtp:
    case FtpLink::FaultSftp:
        if (link == FtpLink::FaultFtp) {
            cfg.v_Protocolo = pFTP;
            cfg.v_FtpPort = fault_ftp_port();
            cfg.v_PasswordFtp = "senha";
        } else {
            cfg.v_Protocolo = pSFTP;
            cfg.v_FtpPort = fault_sftp_port();
            cfg.v_PasswordFtp = kKeyboardAnswer;
            cfg.v_AuthModes = set_bit(amTecladoInterativo);
        }
        // Short enough that a stall ends a run in seconds, long enough for a loaded machine
        // (a paramiko handshake under the sanitizers).
        cfg.v_ConnectTimeout = 5000;
        cfg.v_LimiteTempoLeitura = 5000;
        cfg.v_LimiteTempoTransf = 5000;
        break;
    }
    return cfg;
}

std::string FtpServers::scripted_log() const {
    return root_.string() + "/scripted.log";
}

// The servers go first, since they keep logs and other files open in the folder. A failed removal
// is ignored through ec. The stored ports are not reset, so no port may be asked for afterwards.
void FtpServers::stop_all() {
    stop_children();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

namespace {

class StopServers : public ::testing::Environment {
public:
    void TearDown() override {
        // Children of a start that failed are stopped too: one left running would keep the
        // test's output open and hold the run until its time limit.
        if (servers_started()) {
            FtpServers::get().stop_all();
        } else {
            stop_children();
        }
    }
};

// Registered while static objects are initialised, before the tests run, so the binary needs no
// main of its own for this. GoogleTest owns the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new StopServers);

} // namespace

} // namespace qorvex::test
