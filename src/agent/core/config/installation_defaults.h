#pragma once

// Values the program does not build in: the default logon and FTP passwords and the default
// sender, recipient and SMTP host of the error mail. They come from the installation's defaults
// file, data folder + "QorvexPadroes.ini", section "Padroes"; passwords there may be plain or
// coded. Without that file the passwords are empty and the mail values are placeholders.

#include <string>

namespace qorvex::agent {

inline constexpr const char* kArqPadroes = "QorvexPadroes.ini";
inline constexpr const char* kSecaoPadroes = "Padroes";

struct InstallationDefaults {
    std::string senha_logon;
    std::string senha_ftp;
    std::string mail_origem = "qorvex@localhost";
    std::string mail_destino = "qorvex@localhost";
    std::string serv_smtp = "localhost";

    bool operator==(const InstallationDefaults&) const = default;
};

// Reads the defaults file of a data folder (with its trailing "/").
InstallationDefaults load_installation_defaults(const std::string& data_folder);

} // namespace qorvex::agent
