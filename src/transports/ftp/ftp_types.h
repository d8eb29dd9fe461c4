#pragma once

// Types shared by the FTP, FTPS and SFTP clients and the component that drives them.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/datetime.h"

namespace qorvex::transports {

enum TFileProtocol : int { fp_Ftp, fp_SFtp };
enum TIpVersion : int { Iv_IPv4, Iv_IPv6 };

enum TOperType : int {
    otConnect,
    otLogin,
    otList,
    otGet,
    otPut,
    otMkDir,
    otChDir,
    otRename,
    otDelete,
    otRmDir,
    otSecurity,
    otInterface,
    otError,
    otDisconnect
};

// "Connect", "Login", ... as shown in log lines.
const char* oper_type_name(TOperType type);

enum TIdFTPTransferType : int { ftASCII, ftBinary };

// How an FTP connection uses TLS: none, implicit (TLS from the first byte), required (AUTH must
// succeed) or explicit (AUTH is tried; the owner decides whether a plain session goes on).
enum TIdUseTLS : int { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };
enum TIdFTPAuthCmd : int { tAuto, tAuthTLS, tAuthSSL, tAuthTLSC, tAuthTLSP };
enum TIdFTPDataPortSecurity : int { Clear, Private };

// TLS versions a connection may use, as a set: bit n stands for the value n.
enum TIdSSLVersion : int { sslvSSLv2, sslvSSLv23, sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2 };
using TIdSSLVersions = std::uint8_t;

// SSH authentication modes, as a set: bit n stands for the value n.
enum TAuthMode : int {
    amTryAll,
    amPassword,
    amPublicKey,
    amKeyboardInteractive,
    amPublicKeyViaAgent
};
using TAuthModes = std::uint8_t;

constexpr std::uint8_t mode_bit(int value) {
    return static_cast<std::uint8_t>(1U << value);
}

enum TDirItemType : int { ditFile, ditDirectory, ditSymbolicLink, ditOther };

// One entry of a remote listing.
struct TFtpListItem {
    std::string FileName;
    TDirItemType ItemType = ditFile;
    std::int64_t Size = 0;
    TDateTime ModifiedDate = 0; // 0 when the listing gave no date
    std::string Permissions;    // SFTP: octal ("644"); FTP: as listed ("rw-r--r--")

    bool operator==(const TFtpListItem&) const = default;
};
using TIdFTPListItems = std::vector<TFtpListItem>;

// The one error type of the clients and the component; what() is the full message.
class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server was refused because it could not be trusted: its TLS certificate did not verify or
// match the pinned key, it offered no TLS to a session that requires it, or its SSH host key is
// unknown or changed. The caller names the setting that would let the operator trust it.
enum class TrustRefusal { tls_certificate, no_tls, ssh_host_key };
class FtpTrustError : public FtpError {
public:
    FtpTrustError(const std::string& text, TrustRefusal refusal, std::string trust_file = {})
        : FtpError(text), refusal_(refusal), trust_file_(std::move(trust_file)) {}
    TrustRefusal refusal() const { return refusal_; }
    // The known-hosts file that was consulted (SSH only).
    const std::string& trust_file() const { return trust_file_; }

private:
    TrustRefusal refusal_;
    std::string trust_file_;
};

// Trust of a TLS server: a CA file (empty: the system store) or a pinned public key
// ("sha256//base64"); accept_any turns verification off and must be asked for explicitly.
struct TlsTrust {
    std::string ca_file;
    std::string pinned_public_key;
    bool accept_any = false;
};

// What a client tells its owner while it works; every member may be empty.
struct ClientEvents {
    // A status text, a banner (prefixed "Antes login: " / "Após login: ") or a warning.
    std::function<void(TOperType, const std::string&)> info;
    // A security warning; setting the flag lets the connection go on where it can.
    std::function<void(bool& continue_, const std::string&)> security_error;
    // Bytes of the transfer in progress: total (0 when unknown) and done so far.
    std::function<void(std::int64_t total, std::int64_t done)> progress;
    // The connection was found closed.
    std::function<void()> disconnected;
};

} // namespace qorvex::transports
