#pragma once

// SFTP over SSH with libssh2: one SSH session and one SFTP channel for the whole connection.
// The server's host key must be listed in the known-hosts file; an unknown or changed key refuses
// the connection before any credential is sent.

#include <memory>
#include <string>

#include "transports/ftp/file_transfer_client.h"

namespace qorvex::transports {

struct SftpOptions {
    std::string private_key_path;
    std::string pass_phrase;
    std::string public_key_path; // empty: derived from the private key
    TAuthModes auth_modes = mode_bit(amTryAll);
    int read_buffer = 0;  // bytes asked per read; raised to a floor that keeps requests in flight
    int write_buffer = 0; // bytes handed per write; the same floor
    std::string known_hosts_file; // empty: ~/.ssh/known_hosts
};

class TSFTPOmbClient final : public FileTransferClient {
public:
    TSFTPOmbClient();
    ~TSFTPOmbClient() override;

    SftpOptions& options() { return options_; }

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
    int owner_buffer(bool reading) const;
    SftpOptions options_;
    std::unique_ptr<Impl> impl_;
};

} // namespace qorvex::transports
