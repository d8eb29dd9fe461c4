#pragma once

// Real servers on loopback for the FTP, FTPS and SFTP tests, started on first use and stopped
// when the test binary ends, each on a free port in one temporary folder:
// - proftpd with explicit TLS (plain FTP too) and a second one with implicit TLS, a self-signed
//   certificate made at start and trusted through its CA file; a third that requires TLS on the
//   data connections too, and a fourth without TLS at all;
// - proftpd's SFTP module, for password logins of a virtual user;
// - OpenSSH sshd as the current user, for public-key and agent logins;
// - a scripted pyftpdlib server (stalling, or recording SITE and ACCT commands);
// - a scripted paramiko SSH server offering only keyboard-interactive logins: "ana" answers its
//   prompt with kKeyboardAnswer and lands in keyboard_root();
// - a faulty FTP server (pyftpdlib) and a faulty SFTP server (paramiko), each serving a folder of
//   its own, that misbehave at the step set_fault names for the connections that follow.
// The FTP users log on as "ana" / "senha123" (or "bia", the same password) and land in home();
// sshd's user is the current user, started in home() as well.

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/config/task_types.h"

namespace qorvex::test {

// The ways the tests log on to those servers.
enum class FtpLink {
    Ftp,
    FtpsExplicit,
    FtpsRequiredClearData, // TLS required, TLS 1.2 only, AUTH TLS, clear data channel
    FtpsImplicit,
    FtpsNoTlsServer,   // explicit TLS asked of a proftpd without TLS (commands in no_tls_log())
    FtpsProtectedData, // explicit TLS to a proftpd that refuses clear data connections
    SftpKey,           // sshd, the client key with its pass phrase
    SftpPassword,      // proftpd's SFTP module
    SftpKeyboard,      // the scripted SSH server
    Scripted,          // a fresh scripted FTP server in "script" mode, with its account
    FaultFtp,          // the faulty FTP server, with time-outs of 5 s
    FaultSftp          // the faulty SFTP server, with time-outs of 5 s
};

// Where a faulty server misbehaves, and how (see the two scripts).
enum class FaultStep { connect, auth, open, read, write, close, digest, rename, delete_ };
enum class FaultKind { cut, stall, lie };

const char* fault_step_name(FaultStep step);
const char* fault_kind_name(FaultKind kind);

class FtpServers {
public:
    static constexpr const char* kKeyboardAnswer = "resposta-teclado-7";

    static FtpServers& get();

    const std::filesystem::path& home() const { return home_; }
    const std::string& ca_file() const { return cert_file_; }
    const std::string& pin() const { return pin_; }
    const std::string& known_hosts() const { return known_hosts_; }
    const std::string& client_key() const { return client_key_; } // pass phrase "frase-secreta"
    const std::string& agent_socket() const { return agent_socket_; }
    std::string ssh_user() const;

    int ftp_port();
    int implicit_port();
    int no_tls_port();
    int protected_data_port();
    // The commands the FTP server (explicit TLS or none) received, in full, one a line.
    std::string ftp_log() const;
    // The commands the server without TLS received, one a line.
    std::string no_tls_log() const;
    // A plain proftpd that ends a session idle for a second, its commands one a line, and
    // whether any session is still on.
    int idle_port();
    std::string idle_log() const;
    bool idle_server_has_sessions() const;
    // The processes of the sessions a proftpd of this binary ("ftp", "ocioso") serves now, of
    // that user only unless it is empty.
    std::vector<int> proftpd_sessions(const std::string& name, const std::string& user = {}) const;
    // sshd's log: a line per logon.
    std::string sshd_log() const;
    // A second sshd that ends the SFTP channel of a session idle for a second, then the
    // connection; its log tells when (the server for FtpLink::SftpKey on another port).
    int idle_sshd_port();
    std::string idle_sshd_log() const;
    int sftp_password_port();
    int sshd_port();
    int sftp_keyboard_port();
    const std::filesystem::path& keyboard_root() const { return keyboard_root_; }
    // A fresh scripted server of that mode ("stall" or "script") and its record file.
    int scripted_port(const std::string& mode);
    std::string scripted_log() const;
    const std::filesystem::path& scripted_root() const { return scripted_root_; }

    // The folders the faulty servers serve as their root.
    const std::filesystem::path& fault_ftp_root() const { return fault_ftp_root_; }
    const std::filesystem::path& fault_sftp_root() const { return fault_sftp_root_; }
    // The fault of the next connections to that faulty server; clear_faults puts both right.
    void set_fault(FtpLink link, FaultStep step, FaultKind kind);
    void clear_faults();

    // A task's connection settings for that link, its server started if it was not yet.
    agent::T_CfgFtp connection(FtpLink link);

    // Stops everything; called once at the end of the test binary.
    void stop_all();

private:
    FtpServers();
    void make_keys();
    int start_proftpd(const std::string& name, const std::string& module_conf);
    int start_sshd(const std::string& name, const std::string& options);
    std::string tls_conf(const std::string& name, const std::string& options) const;
    void trust_host_key(int port);

    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path scripted_root_;
    std::filesystem::path keyboard_root_;
    std::string cert_file_;
    std::string key_file_;
    std::string pin_;
    std::string known_hosts_;
    std::string client_key_;
    std::string agent_socket_;
    std::string host_key_;
    int ftp_port_ = 0;
    int implicit_port_ = 0;
    int no_tls_port_ = 0;
    int idle_port_ = 0;
    int idle_sshd_port_ = 0;
    int protected_data_port_ = 0;
    int sftp_password_port_ = 0;
    int sshd_port_ = 0;
    int sftp_keyboard_port_ = 0;
    std::filesystem::path fault_ftp_root_;
    std::filesystem::path fault_sftp_root_;
    int fault_ftp_port_ = 0;
    int fault_sftp_port_ = 0;
    int fault_ftp_port();
    int fault_sftp_port();
    std::string fault_file(FtpLink link) const;
};

} // namespace qorvex::test
