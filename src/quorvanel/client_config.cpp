/*
 * Reads the connection and ciphering settings from an INI file and fetches named keys from a
 * separate key file. load_client_config resolves the name with config_path, takes one snapshot of
 * the file and fills a ClientConfig; a missing file or a bad port is reported through invalid, not
 * by an exception. load_key works on that result, because it needs the key_file settled there.
 */
#include "quorvanel/client_config.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "shared/ini.h"
#include "shared/text_numbers.h"

namespace qorvex::quorvanel {

namespace fs = std::filesystem;

namespace {

// A file that cannot be read gives every default, as the profile-string reads do.
IniDocument read_config_file(const std::string& file) {
    try {
        return ini_snapshot(file);
    } catch (...) {
        return IniDocument();
    }
}

int read_int(const IniDocument& ini, const char* section, const char* key, int fallback, int min,
             int max) {
    // Without exceptions: a key left out is the usual case, and this runs at every logon.
    const std::optional<std::int64_t> value = parse_int64(ini.read(section, key, ""));
    // A number outside min to max gives the fallback, not the nearest limit: TempoConexao=0 and
    // TempoConexao=3601 both become 15. The range test comes before the cast, so the cast loses
    // nothing.
    return value && *value >= min && *value <= max ? static_cast<int>(*value) : fallback;
}

// Letter case does not matter. Text outside this list counts as no, an empty one included.
bool is_yes(const std::string& text) {
    std::string t;
    for (char c : text) {
        t.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    return t == "SIM" || t == "S" || t == "1" || t == "TRUE" || t == "YES";
}

fs::path config_folder() {
    // A relative XDG_CONFIG_HOME is passed over, as the XDG rules ask, and HOME decides.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        return fs::path(xdg) / "quorvanel";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".config" / "quorvanel";
}

} // namespace

std::string config_path(const std::string& name) {
    if (name.empty()) {
        return (config_folder() / "QuorvanelApi.ini").string();
    }
    if (name.find('/') == std::string::npos) {
        return (config_folder() / name).string();
    }
    return name;
}

ClientConfig load_client_config(const std::string& name) {
    ClientConfig c;
    c.file = config_path(name);
    // One read of the file: a control is set up for every file moved.
    const IniDocument ini = read_config_file(c.file);
    // With an error_code, exists does not throw: a path that cannot be examined counts as a
    // missing file.
    std::error_code missing;
    if (!fs::exists(c.file, missing)) {
        c.invalid = "Arquivo de configurações do controle não existe: " + c.file;
    }
    c.server = ini.read("Conexao", "Servidor", "");
    if (const std::string port = ini.read("Conexao", "PortaTcp", ""); !port.empty()) {
        if (const auto value = parse_port(port)) {
            c.port = *value;
        } else {
            c.invalid = port_refusal("Conexao", "PortaTcp", port) + " em " + c.file;
        }
    }
    c.tls = is_yes(ini.read("Conexao", "Tls", "Sim"));
    c.ca_file = ini.read("Conexao", "CaArquivo", "");
    c.pinned_key = ini.read("Conexao", "PinChavePublica", "");
    c.connect_seconds = read_int(ini, "Conexao", "TempoConexao", 15, 1, 3600);
    c.idle_seconds = read_int(ini, "Conexao", "TempoInatividade", 60, 1, 86400);
    c.send_crypt = read_int(ini, "Cifragem", "TipoCript", 0, 0, 1);
    c.send_key = ini.read("Cifragem", "ChaveEnvio", "");
    c.key_file = ini.read("Cifragem", "ArquivoChaves", "");
    // This needs c.file resolved first, since the default sits in its folder: /etc/q/a.ini leads
    // to /etc/q/QuorvanelChaves.ini.
    if (c.key_file.empty()) {
        c.key_file = (fs::path(c.file).parent_path() / "QuorvanelChaves.ini").string();
    }
    return c;
}

std::optional<CipherKey> load_key(const ClientConfig& config, const std::string& name,
                                  std::string& why) {
    if (name.empty()) {
        why = "no key name configured";
        return std::nullopt;
    }
    std::error_code ec;
    auto status = fs::status(config.key_file, ec);
    if (ec || !fs::is_regular_file(status)) {
        why = "key file " + config.key_file + " not found";
        return std::nullopt;
    }
    // One permission bit for group or others is enough to refuse the file: 0640 fails on group
    // read, while 0600 and 0400 pass. The test comes before the key is read.
    auto open_to_others = fs::perms::group_all | fs::perms::others_all;
    if ((status.permissions() & open_to_others) != fs::perms::none) {
        why = "key file " + config.key_file + " may be read by other users (chmod 600)";
        return std::nullopt;
    }
    auto key = key_from_hex(f_LerIni(config.key_file, "Chaves", name, ""));
    // An absent name and a value that key_from_hex turns down end with the same reason.
    if (!key) {
        why = "key " + name + " not in " + config.key_file;
    }
    return key;
}

} // namespace qorvex::quorvanel
