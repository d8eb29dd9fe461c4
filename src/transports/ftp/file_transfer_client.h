#pragma once

// One transfer interface over the protocols: the component selects a client and calls it; each
// protocol lives in its own file behind this interface. Every operation raises FtpError with the
// transport's own text; the component adds its prefixes.

#include <cstdint>
#include <cstdio>
#include <string>

#include "transports/ftp/ftp_types.h"

namespace qorvex::transports {

// What every protocol needs to reach and log on to a server.
struct ConnectionSettings {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    TIpVersion ip_version = Iv_IPv4;
    int connect_timeout_ms = 0;  // 0: the library's default
    int read_timeout_ms = 0;     // a server reply or data that does not come in time; 0: none
    int transfer_timeout_ms = 0; // a data connection that stalls; 0: none
};

class FileTransferClient {
public:
    virtual ~FileTransferClient() = default;
    FileTransferClient() = default;
    FileTransferClient(const FileTransferClient&) = delete;
    FileTransferClient& operator=(const FileTransferClient&) = delete;

    ConnectionSettings& settings() { return settings_; }
    ClientEvents& events() { return events_; }

    // Connects and logs in. A client that is connected is disconnected first.
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
    // Readies a connection that sat idle for its next user: true when it still serves and is
    // back in the folder of its logon. False when the server ended it meanwhile, or when that
    // folder is not known; the connection is then closed. With ask_server the server must also
    // answer a request (within the read time-out): a connection a firewall dropped without a
    // word looks as quiet as a live one.
    virtual bool PrepareReuse(bool ask_server) = 0;

    // The entries of the current folder that match mask (every entry for an empty mask or "*").
    // Names that could reach outside a local folder are left out and reported in skipped.
    virtual TIdFTPListItems List(const std::string& mask, bool case_sensitive,
                                 std::vector<std::string>& skipped) = 0;
    // Writes the remote file to out from remote byte `offset` on.
    virtual void Get(const std::string& remote, std::FILE* out, std::int64_t offset) = 0;
    // Sends `size` bytes of in to the remote name. Without overwrite SFTP refuses to replace an
    // existing file; FTP has no such request, so the component looks for the name first.
    virtual void Put(std::FILE* in, std::int64_t size, const std::string& remote,
                     bool overwrite) = 0;
    // Changes the current folder and returns it as the server now reports it.
    virtual std::string ChangeDir(const std::string& path) = 0;
    // The current folder; empty when not connected.
    virtual std::string CurrentDir() const = 0;
    virtual void DeleteFile(const std::string& name) = 0;
    virtual void RemoveDir(const std::string& name) = 0;
    virtual void MakeDir(const std::string& name, int mode, bool recursive) = 0;
    virtual void Rename(const std::string& old_name, const std::string& new_name) = 0;

private:
    ConnectionSettings settings_;
    ClientEvents events_;
};

} // namespace qorvex::transports
