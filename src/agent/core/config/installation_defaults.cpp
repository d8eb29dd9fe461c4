/*
 * Reads the installation's fallback values from one snapshot of the defaults file and returns its
 * passwords decoded.
 */
#include "agent/core/config/installation_defaults.h"

#include "agent/core/config/password_coding.h"
#include "shared/ini.h"

namespace qorvex::agent {

InstallationDefaults load_installation_defaults(const std::string& data_folder) {
    const IniDocument doc = ini_snapshot(data_folder + kArqPadroes);
    InstallationDefaults defaults;
    const auto take = [&](const char* key, std::string& value) {
        // An absent or empty key leaves the struct's initial value, so an empty ServSmtp still
        // gives "localhost".
        if (auto stored = doc.get(kSecaoPadroes, key); stored && !stored->empty()) {
            value = *stored;
        }
    };
    take("SenhaLogon", defaults.senha_logon);
    take("SenhaFtp", defaults.senha_ftp);
    take("MailOrigemErros", defaults.mail_origem);
    take("MailDestErros", defaults.mail_destino);
    take("ServSmtp", defaults.serv_smtp);
    defaults.senha_logon = f_DecodificaSenha(defaults.senha_logon);
    defaults.senha_ftp = f_DecodificaSenha(defaults.senha_ftp);
    return defaults;
}

} // namespace qorvex::agent
