/*
 * Gives FTP, FTPS and SFTP sessions one set of operations by forwarding each call to one of two
 * clients held side by side, chosen by fProtocol. An operation records its type in fOperType and
 * calls the client, which reports back through the callbacks set in wire(); these update the
 * shared byte counters and reach the hooks that TSecureFtpOmbComp overrides to raise its events.
 * Connection values are kept here and copied to the selected client, again on a change of protocol
 * and before a connect. A listing stays in fDirectoryListing until the next List or PrepareReuse
 * replaces or clears it.
 */
#include "transports/ftp/secure_ftp_omb.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/file_info.h"
#include "platform/tick.h"
#include "platform/untrusted_file.h"
#include "shared/text.h"
#include "transports/ftp/remote_paths.h"

namespace qorvex::transports {

namespace fs = std::filesystem;

namespace {

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

// Control characters of a remote name shown as "|", so an error line stays one line.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there
        // and count as a control character. A name ending in "\r\n" comes out ending in "||".
        if (static_cast<unsigned char>(c) < 32) {
            c = '|';
        }
    }
    return out;
}

// libcurl hands a download over in pieces of 16 KiB, which through stdio's own buffer of one
// page cost two writes each: at loopback speed those system calls took more of the CPU than
// copying the pieces into a buffer this large and writing it whole.
constexpr std::size_t kWriteBuffer = 1024 * 1024;

// Owns the stream of one transfer and closes it on each way out, exceptions included. Get also
// calls close() itself, because the destructor has no way to report a failed write.
class FileCloser {
public:
    explicit FileCloser(std::FILE* file) : file_(file) {}
    ~FileCloser() { close(); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
    // False when buffered data could not be written.
    bool close() {
        // After fclose the pointer may not be used again, even when it failed, so it is cleared at
        // once. A second close() then does nothing and returns true.
        const bool ok = file_ == nullptr || std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    std::FILE* file_;
};

// Cuts blanks at both ends only: "  in \n" has first 2 and last 3, so two characters, "in", are
// kept. Text of blanks alone gives an empty string.
std::string trim_blanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

TSecureFtpOmb::TSecureFtpOmb() {
    // Counts the stage reached, so the error text tells which one failed: "Passo=3" means that the
    // FTP client could not be created.
    int step = 1;
    try {
        fSFtpClient = std::make_unique<TSFTPOmbClient>();
        step = 2;
        wire(*fSFtpClient);
        step = 3;
        fIdFtpClient = std::make_unique<TIdFtpSSL>();
        step = 4;
        wire(*fIdFtpClient);
        step = 5;
        // An FTP client starts passive, binary, with explicit TLS, protected data and automatic
        // AUTH when TLS is asked for; an SFTP client tries every authentication mode.
        FtpOptions& o = fIdFtpClient->options();
        o.passive = true;
        o.transfer_type = ftBinary;
        o.data_port_protection = Private;
        o.auth_cmd = tAuto;
        step = 6;
        // amTryAll has the value 0, so the set holds bit 0 alone: 1U << 0 is 1.
        fSFtpClient->options().auth_modes = mode_bit(amTryAll);
        step = 7;
        // Needs both clients to exist, since client() dereferences the selected one. With the
        // default protocol the values go to the FTP client.
        apply_connection();
    } catch (const std::exception& error) {
        throw FtpError("TSecureFtpOmbComp.Create, Passo=" + std::to_string(step) + ", " +
                       error.what());
    }
}

TSecureFtpOmb::~TSecureFtpOmb() = default;

// The callbacks capture this, so they hold only as long as the object stays where it is; its
// deleted copy operations see to that. The hooks are virtual, so a client's report ends in the
// derived component's override.
void TSecureFtpOmb::wire(FileTransferClient& c) {
    ClientEvents& e = c.events();
    e.info = [this](TOperType type, const std::string& text) { info(type, text); };
    e.security_error = [this](bool& go_on, const std::string& text) {
        security_warning(go_on, text);
    };
    e.progress = [this](std::int64_t total, std::int64_t done) {
        // A total of 0 means unknown and must not erase a known one: after Put has stored a size
        // of 5000, a report of (0, 1200) leaves 5000 and sets 1200 done. Get and Put reset the
        // total first, so none is carried over from an earlier file.
        fTotalBytesToTranfer = total > 0 ? total : fTotalBytesToTranfer;
        fBytesTransferred = done;
        transfer_progress();
    };
    e.disconnected = [this] { connection_lost(); };
}

FileTransferClient& TSecureFtpOmb::client() {
    if (fProtocol == fp_SFtp) {
        return *fSFtpClient;
    }
    return *fIdFtpClient;
}

// Writes to the selected client only; the other keeps what it was last given until SetProtocol
// selects it.
void TSecureFtpOmb::apply_connection() {
    ConnectionSettings& s = client().settings();
    s.user = fUserName;
    s.password = fPassword;
    s.host = fHost;
    s.port = fPort;
    s.ip_version = fIpVersion;
}

void TSecureFtpOmb::SetUserName(const std::string& value) {
    fUserName = value;
    client().settings().user = value;
}

void TSecureFtpOmb::SetPassword(const std::string& value) {
    fPassword = value;
    client().settings().password = value;
}

void TSecureFtpOmb::SetHost(const std::string& value) {
    fHost = value;
    client().settings().host = value;
}

void TSecureFtpOmb::SetPort(std::uint16_t value) {
    fPort = value;
    client().settings().port = value;
}

void TSecureFtpOmb::SetIpVersion(TIpVersion value) {
    fIpVersion = value;
    client().settings().ip_version = value;
}

void TSecureFtpOmb::SetProtocol(TFileProtocol value) {
    // The protocol must change before the copy, because apply_connection() picks its target by it.
    // A host set while FTP was selected thus reaches the SFTP client here. The port is carried
    // over as it stands, so 21 stays 21 until SetPort is called.
    fProtocol = value;
    apply_connection();
}

TIdFTPTransferType TSecureFtpOmb::TransferType() const {
    return fProtocol == fp_SFtp ? ftBinary : fIdFtpClient->options().transfer_type;
}

void TSecureFtpOmb::SetTransferType(TIdFTPTransferType value) {
    // Stored in the FTP client whatever the protocol is. While SFTP is selected TransferType()
    // still answers ftBinary, and the stored value shows again once FTP is selected.
    fIdFtpClient->options().transfer_type = value;
}

TIdSSLVersions TSecureFtpOmb::SSLVersions() const {
    return fIdFtpClient->options().ssl_versions;
}

void TSecureFtpOmb::SetSSLVersions(TIdSSLVersions value) {
    fIdFtpClient->options().ssl_versions = value;
}

void TSecureFtpOmb::info(TOperType type, const std::string& text) {
    if (OnSecureFtpInfo) {
        OnSecureFtpInfo(*this, type, text);
    }
}

// Leaves the flag as the client set it, so without an override the client's own default decides.
void TSecureFtpOmb::security_warning(bool&, const std::string&) {}

std::string TSecureFtpOmb::CurrentDirectory() const {
    // client() is not const, so the choice is repeated here; the casts give both branches the
    // common base type that the conditional needs.
    const FileTransferClient& c = fProtocol == fp_SFtp
                                      ? static_cast<const FileTransferClient&>(*fSFtpClient)
                                      : static_cast<const FileTransferClient&>(*fIdFtpClient);
    return c.Connected() ? c.CurrentDir() : std::string();
}

bool TSecureFtpOmb::Connected() const {
    return fProtocol == fp_SFtp ? fSFtpClient->Connected() : fIdFtpClient->Connected();
}

void TSecureFtpOmb::Connect() {
    fOperType = otConnect;
    // Done again although the setters pass values on, so that settings changed directly on the
    // client give way to the ones stored here.
    apply_connection();
    std::shared_ptr<TThreadMonitorFreeze> monitor;
    if (fActiveMonitorFreeze) {
        monitor = TThreadMonitorFreeze::Start(fTimeOutMonitorFreeze, OnTimeOutMonitorFreeze,
                                              freeze_process_ender);
    }
    try {
        client().Connect();
    } catch (...) {
        // The monitor has to hear that the connect is over on failure too, or it would go on
        // counting toward its timeout.
        if (monitor) {
            monitor->SetDone(true);
        }
        // Rethrown unwrapped, unlike the errors of List, Get or Put, so a caller can still catch
        // FtpTrustError and read its refusal().
        throw;
    }
    if (monitor) {
        monitor->SetDone(true);
    }
}

void TSecureFtpOmb::Disconnect() {
    fOperType = otDisconnect;
    client().Disconnect();
}

bool TSecureFtpOmb::PrepareReuse(bool ask_server) {
    // The traces of the run before are dropped first, so they are gone even when the connection
    // turns out to be unusable.
    fDirectoryListing.clear();
    skipped_names_.clear();
    fTotalBytesToTranfer = 0;
    fBytesTransferred = 0;
    fFileNameTransferring.clear();
    return Connected() && client().PrepareReuse(ask_server);
}

void TSecureFtpOmb::List(const std::string& mask, bool case_sensitive) {
    fOperType = otList;
    // Cleared before the call, so a failed listing leaves an empty one and not the result of an
    // earlier mask.
    fDirectoryListing.clear();
    skipped_names_.clear();
    try {
        fDirectoryListing = client().List(mask, case_sensitive, skipped_names_);
    } catch (const std::exception& error) {
        throw FtpError("SecureFtpOmb.List, Erro ao tentar listar " + in_quotes(mask) + ": " +
                       error.what());
    }
    // Names left out do not fail the listing; each one is only reported, with the type otError.
    for (const auto& name : skipped_names_) {
        info(otError, "Nome remoto inválido ignorado: " + in_quotes(printable(name)));
    }
}

bool TSecureFtpOmb::RemoteFileExists(const std::string& mask, bool case_sensitive) {
    // This is a real listing: it replaces DirectoryListing() and leaves fOperType at otList, which
    // callers in the middle of another operation must allow for.
    List(mask, case_sensitive);
    return !fDirectoryListing.empty();
}

void TSecureFtpOmb::Get() {
    // With neither overwrite nor resume, an existing local file makes this form fail.
    Get(fRemoteFile, fLocalFile, false, false);
}

void TSecureFtpOmb::Get(const std::string& remote, const std::string& local, bool can_overwrite,
                        bool resume) {
    fOperType = otGet;
    fFileNameTransferring = local;
    fTotalBytesToTranfer = 0;
    fBytesTransferred = 0;
    const std::string context = "SecureFtpOmb.Get, Erro ao tentar obter arquivo " +
                                in_quotes(remote) + " para " + in_quotes(local) + ": ";
    std::error_code ec;
    // A link counts as an existing entry, even one leading nowhere.
    const bool exists = platform::entry_exists(local);
    // For an existing file, resume alone continues it under both protocols and overwrite alone
    // replaces it. With both flags FTP resumes, while SFTP fails with "já existe", as does a call
    // with neither flag. A file that does not exist is created in every case.
    const bool resuming = exists && resume && (!can_overwrite || fProtocol == fp_Ftp);
    if (!resuming && exists && !(can_overwrite && !resume)) {
        throw FtpError(context + "Arquivo local já existe!");
    }
    const bool owned = !resuming; // the content is ours alone: remove it when the transfer fails
    // Made before the stream and gone only after it, which writes through it until it closes.
    if (!download_buffer_) {
        // The for_overwrite form leaves the 1 MiB uninitialised, as stdio fills it before writing
        // it out.
        download_buffer_ = std::make_unique_for_overwrite<char[]>(kWriteBuffer);
    }
    platform::UntrustedStatus status = platform::UntrustedStatus::failed;
    std::FILE* file = platform::open_for_writing_no_follow(
        local,
        resuming ? platform::WriteMode::keep_contents
                 : (exists ? platform::WriteMode::replace : platform::WriteMode::create_new),
        status);
    // The status separates a file that could not be opened from an entry that was refused for what
    // it is.
    if (file == nullptr) {
        throw FtpError(context + (status == platform::UntrustedStatus::failed
                                      ? "Não foi possível abrir o arquivo local"
                                      : "Arquivo local recusado (não é um arquivo comum)"));
    }
    FileCloser closer(file);
    // setvbuf has to come before any other operation on the stream, hence before the fseek below.
    std::setvbuf(file, download_buffer_.get(), _IOFBF, kWriteBuffer);
    std::int64_t offset = 0;
    if (resuming && std::fseek(file, 0, SEEK_END) == 0) {
        // The length already received is where the client carries on: a partial file of 1000 bytes
        // gives offset 1000, while a new or replaced file starts at 0.
        offset = std::ftell(file);
    }
    try {
        transfer_started();
        client().Get(remote, file, offset);
        // Up to 1 MiB may still sit in the buffer, so a full disk can show only here. Closing
        // before transfer_finished() keeps the final event from announcing a file that was not
        // written out.
        if (!closer.close()) {
            throw FtpError("Erro ao gravar o arquivo local");
        }
        transfer_finished();
    } catch (const std::exception& error) {
        // Closed before the removal, since Windows normally refuses to delete an open file. An
        // exception from an event handler called by transfer_started() or transfer_finished() also
        // lands here and counts as a failed transfer.
        closer.close();
        if (owned) {
            // The error_code overload does not throw for a failed removal, so the transfer's own
            // error is the one reported.
            fs::remove(local, ec);
        }
        throw FtpError(context + error.what());
    }
}

void TSecureFtpOmb::Put() {
    Put(fLocalFile, fRemoteFile, false, false);
}

void TSecureFtpOmb::Put(const std::string& local, const std::string& remote, bool can_overwrite,
                        bool case_sensitive, const platform::FileIdentity* expected) {
    // Without a remote name the local one is used less its folder: "/out/a.txt" is sent as
    // "a.txt".
    const std::string target = remote.empty() ? fs::path(local).filename().string() : remote;
    const std::string context = "SecureFtpOmb.Put, Erro ao tentar enviar arquivo " +
                                in_quotes(local) + " para " + in_quotes(target) + ": ";
    fFileNameTransferring = local;
    fTotalBytesToTranfer = 0;
    fBytesTransferred = 0;
    try {
        if (!can_overwrite && RemoteFileExists(target, case_sensitive)) {
            throw FtpError("Existe arquivo com o mesmo nome no destino!");
        }
        // Set only now because the check above runs a List, which sets otList; progress events
        // would otherwise carry the wrong type.
        fOperType = otPut;
        // Read from the descriptor that was checked, never reopened by name.
        platform::ReadOnlyFile checked;
        const platform::UntrustedStatus status = platform::open_untrusted(local, checked, expected);
        // missing and failed are let through to the null check below, which has the plain "could
        // not open" text; the other statuses mean that the entry was refused.
        if (status != platform::UntrustedStatus::ok &&
            status != platform::UntrustedStatus::missing &&
            status != platform::UntrustedStatus::failed) {
            throw FtpError("Arquivo local recusado (não é um arquivo comum ou foi trocado)");
        }
        // Taken from the opened file, and before checked gives it up to the stream.
        const std::int64_t size = checked.identity().size;
        std::FILE* file = checked.release_as_stream();
        if (file == nullptr) {
            throw FtpError("Não foi possível abrir o arquivo local");
        }
        FileCloser closer(file);
        fTotalBytesToTranfer = size;
        transfer_started();
        client().Put(file, size, target, can_overwrite);
        transfer_finished();
    } catch (const std::exception& error) {
        // A failure inside the existence check leaves otList behind, so the type is put back
        // before the caller sees the error.
        fOperType = otPut;
        throw FtpError(context + error.what());
    }
}

void TSecureFtpOmb::ChangeDir(const std::string& path) {
    fOperType = otChDir;
    const std::string requested = trim_blanks(path);
    // A blank path is no error and sends nothing to the server; only fOperType has changed.
    if (requested.empty()) {
        return;
    }
    if (!fIdFtpClient || !fSFtpClient) {
        throw FtpError("SecureFtpOmb.ChangeDir, fIdFtpClient=nil!");
    }
    // A relative folder is checked against where it leads from the folder we were in.
    const std::string before = CurrentDirectory();
    const std::string expected = !before.empty() && before.front() == '/'
                                     ? resolve_remote_path(before, requested)
                                     : requested;
    std::string current;
    try {
        current = client().ChangeDir(requested);
    } catch (const std::exception& error) {
        throw FtpError("SecureFtpOmb.ChangeDir, Erro ao tentar acessar diretório " +
                       in_quotes(requested) + ": " + error.what());
    }
    // The server has already moved when this check fails, and nothing here moves it back.
    if (!change_dir_confirmed(current, expected)) {
        throw FtpError("SecureFtpOmb.ChangeDir, CurrentDir[" + in_quotes(current) + "] <> APath[" +
                       in_quotes(requested) + "]!");
    }
}

// Sets the type and forwards, as do the three methods below; the client's error reaches the caller
// without added context.
void TSecureFtpOmb::DeleteFile(const std::string& name) {
    fOperType = otDelete;
    client().DeleteFile(name);
}

void TSecureFtpOmb::DeleteDir(const std::string& name) {
    fOperType = otRmDir;
    client().RemoveDir(name);
}

void TSecureFtpOmb::MakeDir(const std::string& name, int mode, bool recursive) {
    fOperType = otMkDir;
    client().MakeDir(name, mode, recursive);
}

void TSecureFtpOmb::Rename(const std::string& old_name, const std::string& new_name) {
    fOperType = otRename;
    client().Rename(old_name, new_name);
}

void TSecureFtpOmb::RenameReplacing(const std::string& old_name, const std::string& new_name) {
    try {
        Rename(old_name, new_name);
        return;
    } catch (const std::exception&) {
        // The old file is removed only if the session still works and a file of that exact name is
        // there. Otherwise the rename failed for another reason, and its own error is passed on.
        // The check replaces the current directory listing.
        if (!Connected() || !RemoteFileExists(new_name, true)) {
            throw;
        }
    }
    DeleteFile(new_name);
    Rename(old_name, new_name);
}

std::vector<std::string> TSecureFtpOmb::SendCmd(const std::string& command) {
    if (fProtocol == fp_SFtp) {
        throw FtpError("SecureFtpOmb.SendCmd, comando não disponível em SFTP: " + command);
    }
    return fIdFtpClient->SendCmd(command);
}

TSecureFtpOmbComp::TSecureFtpOmbComp() = default;

void TSecureFtpOmbComp::Connect() {
    // Reset first, so a connect that throws leaves Logged() false. It turns true before OnLoggedIn
    // runs, and the handler can rely on it.
    FLogged = false;
    TSecureFtpOmb::Connect();
    FLogged = true;
    if (OnLoggedIn) {
        OnLoggedIn(*this);
    }
}

void TSecureFtpOmbComp::Disconnect() {
    FLogged = false;
    // Read before the base call, after which the connection is gone. Disconnecting an idle
    // component therefore raises no event.
    const bool was = Connected();
    TSecureFtpOmb::Disconnect();
    if (was && fProtocol == fp_Ftp && OnDisconnected) {
        OnDisconnected(*this);
    }
}

bool TSecureFtpOmbComp::PrepareReuse(bool ask_server) {
    // When not logged on, the base method is not called at all, so its clearing of listing and
    // counters does not happen either. A false result also ends the logged state.
    FLogged = FLogged && TSecureFtpOmb::PrepareReuse(ask_server);
    return FLogged;
}

void TSecureFtpOmbComp::progress_event(const std::string& message) {
    // Restarts the interval that transfer_progress() measures, even when no handler is set.
    fLastProgress = platform::tick_ms();
    if (OnFtpProgress) {
        OnFtpProgress(*this, fOperType, fTotalBytesToTranfer, fBytesTransferred, message);
    }
}

void TSecureFtpOmbComp::transfer_started() {
    // Also set for SFTP, which sends no start event, so that the first interval counts from the
    // start of this transfer and not from the previous one.
    fLastProgress = platform::tick_ms();
    if (fProtocol == fp_Ftp) {
        fBytesTransferred = 0;
        progress_event("Início transferência FTP");
    }
}

void TSecureFtpOmbComp::transfer_progress() {
    // SFTP has no start and final messages, so its reports at 0 bytes and at the full total pass
    // regardless of the interval and mark both ends.
    const bool edge = fProtocol == fp_SFtp &&
                      (fBytesTransferred == 0 || fBytesTransferred == fTotalBytesToTranfer);
    const std::uint64_t now = platform::tick_ms();
    // Strictly greater: with an interval of 500 and a last event at 1000, tick 1500 stays silent
    // and 1501 reports. An interval of 0 still drops reports within the same tick.
    if (edge || now - fLastProgress > static_cast<std::uint64_t>(fMinProgressInterval)) {
        progress_event("Transferindo...");
    }
}

void TSecureFtpOmbComp::transfer_finished() {
    if (fProtocol == fp_Ftp) {
        progress_event("Final transferencia FTP");
    }
}

void TSecureFtpOmbComp::security_warning(bool& continue_, const std::string& text) {
    if (OnSecurityError) {
        OnSecurityError(*this, continue_, text);
    }
}

// Reached from the client's disconnected callback, so Logged() turns false without a call to
// Disconnect(). As there, only FTP raises OnDisconnected.
void TSecureFtpOmbComp::connection_lost() {
    FLogged = false;
    if (fProtocol == fp_Ftp && OnDisconnected) {
        OnDisconnected(*this);
    }
}

} // namespace qorvex::transports
