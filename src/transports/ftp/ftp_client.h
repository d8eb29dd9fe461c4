#pragma once

// FTP and FTPS over libcurl. One easy handle is kept for the whole connection, so every operation
// of a run reuses the logged-in control connection; the client keeps the current folder itself
// and names it in each request.

#include <memory>
#include <string>
#include <vector>

#include "transports/ftp/file_transfer_client.h"

namespace qorvex::transports {

// The FTP-only settings, TLS included.
struct FtpOptions {
    TIdUseTLS use_tls = utNoTLSSupport;
    TIdFTPAuthCmd auth_cmd = tAuto;
    TIdFTPDataPortSecurity data_port_protection = Private;
    bool use_ccc = false;
    TIdSSLVersions ssl_versions = mode_bit(sslvSSLv23);
    TlsTrust trust;
    // Explicit TLS only: a server that offers no TLS is used in clear (after the owner's
    // security event). Off, such a server is refused before the user name is sent.
    bool allow_clear = false;
    bool passive = true;
    TIdFTPTransferType transfer_type = ftBinary;
    std::string account;
    bool use_mlis = true;
};

class TIdFtpOmb : public FileTransferClient {
public:
    TIdFtpOmb();
    ~TIdFtpOmb() override;

    FtpOptions& options() { return options_; }
    // The server announced machine listings (MLST in its FEAT reply).
    bool CanUseMLS() const;
    // The control connection is protected by TLS.
    bool tls_active() const;

    // Sends one raw command in the current folder (SITE and the like) and returns the server's
    // reply lines; a reply of 400 or more raises.
    std::vector<std::string> SendCmd(const std::string& command);

    void Connect() override;
    bool Connected() const override;
    void Disconnect() override;
    bool PrepareReuse(bool ask_server) override;
    TIdFTPListItems List(const std::string& mask, bool case_sensitive,
                         std::vector<std::string>& skipped) override;
    void Get(const std::string& remote, std::FILE* out, std::int64_t offset) override;
    void Put(std::FILE* in, std::int64_t size, const std::string& remote, bool overwrite) override;
    std::string ChangeDir(const std::string& path) override;
    std::string CurrentDir() const override;
    void DeleteFile(const std::string& name) override;
    void RemoveDir(const std::string& name) override;
    void MakeDir(const std::string& name, int mode, bool recursive) override;
    void Rename(const std::string& old_name, const std::string& new_name) override;

private:
    struct Impl;
    FtpOptions options_;
    std::unique_ptr<Impl> impl_;
};

// The FTP client with TLS: its TLS options are the "I/O handler" the component exposes.
class TIdFtpSSL final : public TIdFtpOmb {
public:
    FtpOptions& IoHandler() { return options(); }
};

} // namespace qorvex::transports
