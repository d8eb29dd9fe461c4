#pragma once

// TSecureFtpOmb and TSecureFtpOmbComp: one set of operations over FTP, FTPS and SFTP for the FTP
// sessions, with the agent's own rules on top of the transports: one operation type per call,
// wrapped error texts, throttled progress events, the freeze monitor around a connect and a check
// of the folder reached after every change of folder.
//
// Errors are raised as FtpError with the texts the sessions log. One component serves one session
// object and is used from that object's thread only.
//
// Local files of Get: the component writes the named file only, never through a symbolic link
// planted under that name. When a Get fails, a file that it created or emptied is removed again,
// so no partial file is ever left under that name (a resumed Get keeps what it had appended).
// Sessions receive under a temporary name and rename it after their checks. Local files of Put
// are read only as the regular file under that name, never through a link, and with expected only
// when they are still that file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "transports/ftp/freeze_monitor.h"
#include "transports/ftp/ftp_client.h"
#include "transports/ftp/ftp_types.h"
#include "transports/ftp/sftp_client.h"

namespace qorvex::transports {

class TSecureFtpOmb;

using TOnFtpProgress = std::function<void(TSecureFtpOmb& sender, TOperType type, std::int64_t total,
                                          std::int64_t transferred, const std::string& message)>;
using TOnSecurityError =
    std::function<void(TSecureFtpOmb& sender, bool& continue_, const std::string& message)>;
using TOnSecureFtpInfo =
    std::function<void(TSecureFtpOmb& sender, TOperType type, const std::string& message)>;
using TNotifyEvent = std::function<void(TSecureFtpOmb& sender)>;

inline constexpr int kDefaultTimeOutMonitorFreeze = 60000;

class TSecureFtpOmb {
public:
    TSecureFtpOmb();
    virtual ~TSecureFtpOmb();
    TSecureFtpOmb(const TSecureFtpOmb&) = delete;
    TSecureFtpOmb& operator=(const TSecureFtpOmb&) = delete;

    // Connection properties: stored here and passed to the client of the selected protocol.
    const std::string& UserName() const { return fUserName; }
    void SetUserName(const std::string& value);
    const std::string& Password() const { return fPassword; }
    void SetPassword(const std::string& value);
    const std::string& Host() const { return fHost; }
    void SetHost(const std::string& value);
    std::uint16_t Port() const { return fPort; }
    void SetPort(std::uint16_t value);
    TIpVersion IpVersion() const { return fIpVersion; }
    void SetIpVersion(TIpVersion value);
    TFileProtocol Protocol() const { return fProtocol; }
    // Selects the client and gives it the five connection properties.
    void SetProtocol(TFileProtocol value);

    const std::string& LocalFile() const { return fLocalFile; }
    void SetLocalFile(const std::string& value) { fLocalFile = value; }
    const std::string& RemoteFile() const { return fRemoteFile; }
    void SetRemoteFile(const std::string& value) { fRemoteFile = value; }
    // FTP only; over SFTP transfers are always binary.
    TIdFTPTransferType TransferType() const;
    void SetTransferType(TIdFTPTransferType value);
    int MinProgressInterval() const { return fMinProgressInterval; }
    void SetMinProgressInterval(int value) { fMinProgressInterval = value; }
    TIdSSLVersions SSLVersions() const;
    void SetSSLVersions(TIdSSLVersions value);
    bool ActiveMonitorFreeze() const { return fActiveMonitorFreeze; }
    void SetActiveMonitorFreeze(bool value) { fActiveMonitorFreeze = value; }
    int TimeOutMonitorFreeze() const { return fTimeOutMonitorFreeze; }
    void SetTimeOutMonitorFreeze(int value) { fTimeOutMonitorFreeze = value; }

    TSFTPOmbClient* SFtpClient() { return fSFtpClient.get(); }
    TIdFtpSSL* IdFtpSClient() { return fIdFtpClient.get(); }
    FtpOptions& SSLHandler() { return fIdFtpClient->IoHandler(); }

    TOnSecureFtpInfo OnSecureFtpInfo;
    TOnTimeOutMonitorFreeze OnTimeOutMonitorFreeze;
    // What the freeze monitor calls to end the process; empty: end it at once.
    ProcessEnder freeze_process_ender;

    // The folder now current on the server; empty when not connected. Writing it changes folder.
    std::string CurrentDirectory() const;
    void SetCurrentDirectory(const std::string& path) { ChangeDir(path); }
    const TIdFTPListItems& DirectoryListing() const { return fDirectoryListing; }
    // Listed names left out of DirectoryListing because they are not safe local names.
    const std::vector<std::string>& SkippedNames() const { return skipped_names_; }
    TOperType OperType() const { return fOperType; }

    virtual void Connect();
    virtual void Disconnect();
    bool Connected() const;
    // Readies a logged-on connection that sat idle for another run: true when it still serves,
    // back in the folder of its logon with no listing of the run before; false (and closed) when
    // the server ended it meanwhile or it cannot be put back so. ask_server: see
    // FileTransferClient::PrepareReuse.
    virtual bool PrepareReuse(bool ask_server);

    void List(const std::string& mask, bool case_sensitive);
    bool RemoteFileExists(const std::string& mask, bool case_sensitive);
    void Get();
    void Get(const std::string& remote, const std::string& local, bool can_overwrite, bool resume);
    void Put();
    void Put(const std::string& local, const std::string& remote, bool can_overwrite,
             bool case_sensitive, const platform::FileIdentity* expected = nullptr);
    void ChangeDir(const std::string& path);
    void DeleteFile(const std::string& name);
    void DeleteDir(const std::string& name);
    void MakeDir(const std::string& name, int mode, bool recursive);
    void Rename(const std::string& old_name, const std::string& new_name);
    // Gives a complete upload its real name, replacing a file of that name. Servers that refuse
    // a rename over an existing name (SFTP renames without overwrite, some FTP servers on
    // RNTO) have the old file removed first and the rename tried again.
    void RenameReplacing(const std::string& old_name, const std::string& new_name);
    // A raw command such as SITE (FTP only); returns the server's reply lines.
    std::vector<std::string> SendCmd(const std::string& command);

protected:
    FileTransferClient& client();
    void info(TOperType type, const std::string& text);
    // Hooks for the component with events.
    virtual void transfer_started() {}
    virtual void transfer_progress() {}
    virtual void transfer_finished() {}
    virtual void security_warning(bool& continue_, const std::string& text);
    virtual void connection_lost() {}

    std::unique_ptr<TSFTPOmbClient> fSFtpClient;
    std::unique_ptr<TIdFtpSSL> fIdFtpClient;
    TFileProtocol fProtocol = fp_Ftp;
    TIdFTPListItems fDirectoryListing;
    std::string fUserName;
    std::string fPassword;
    std::string fHost;
    std::uint16_t fPort = 21;
    TIpVersion fIpVersion = Iv_IPv4;
    std::string fLocalFile;
    std::string fRemoteFile;
    bool fActiveMonitorFreeze = false;
    int fTimeOutMonitorFreeze = kDefaultTimeOutMonitorFreeze;
    TOperType fOperType = otConnect;
    std::int64_t fTotalBytesToTranfer = 0;
    std::int64_t fBytesTransferred = 0;
    std::string fFileNameTransferring;
    int fMinProgressInterval = 0;
    std::uint64_t fLastProgress = 0;

private:
    void wire(FileTransferClient& c);
    void apply_connection();
    std::vector<std::string> skipped_names_;
    // The local file's stdio buffer of every download, made once: many small files cost no
    // allocation each.
    std::unique_ptr<char[]> download_buffer_;
};

class TSecureFtpOmbComp : public TSecureFtpOmb {
public:
    TSecureFtpOmbComp();

    std::int64_t TotalBytesToTransfer() const { return fTotalBytesToTranfer; }
    std::int64_t BytesTransferred() const { return fBytesTransferred; }
    const std::string& FileNameTransferring() const { return fFileNameTransferring; }
    bool Logged() const { return FLogged; }

    TOnFtpProgress OnFtpProgress;
    TNotifyEvent OnDisconnected;
    TNotifyEvent OnLoggedIn;
    TOnSecurityError OnSecurityError;

    void Connect() override;
    void Disconnect() override;
    bool PrepareReuse(bool ask_server) override;

protected:
    void transfer_started() override;
    void transfer_progress() override;
    void transfer_finished() override;
    void security_warning(bool& continue_, const std::string& text) override;
    void connection_lost() override;

private:
    void progress_event(const std::string& message);
    bool FLogged = false;
};

} // namespace qorvex::transports
