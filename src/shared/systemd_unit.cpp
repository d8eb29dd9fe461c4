#include "shared/systemd_unit.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/process.h"
#include "shared/system_info.h"
#include "shared/text.h"

namespace qorvex {
namespace {

constexpr std::chrono::seconds kSystemctlLimit{60};
constexpr std::size_t kUnitNameMax = 255;

std::string environment_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::vector<std::string> systemctl_words(const std::vector<std::string>& arguments) {
    // The override becomes one word, the program itself; blanks in it do not split off arguments.
    std::vector<std::string> words{environment_or("QORVEX_SYSTEMCTL", "systemctl")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

bool unit_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '.' || c == '-' || c == '@' || c == '\\';
}

} // namespace

std::string systemd_unit_folder() {
    return environment_or("QORVEX_UNIT_DIR", "/etc/systemd/system");
}

std::string service_unit_name(const std::string& service_name) {
    static const std::string suffix = ".service";
    const bool has_suffix =
        service_name.size() > suffix.size() &&
        service_name.compare(service_name.size() - suffix.size(), suffix.size(), suffix) == 0;
    return has_suffix ? service_name : service_name + suffix;
}

bool valid_unit_name(const std::string& name) {
    // The length is that of the text as given: a service name of 250 characters passes, but with
    // ".service" it has 258 and fails.
    if (name.empty() || name.size() > kUnitNameMax || name.front() == '-') {
        return false;
    }
    for (const char c : name) {
        if (!unit_name_character(c)) {
            return false;
        }
    }
    return true;
}

std::string unit_exec_path(const std::string& program_path) {
    std::string escaped;
    bool needs_quotes = false;
    for (const char c : program_path) {
        // systemd expands "%" as a specifier and "$" as a variable, and doubling makes them
        // literal without quotes. Blanks, quotes and ";" would split or end the command, so they
        // force quoting, and a backslash or double quote is escaped as well. For example, /opt/my
        // app/50% becomes "/opt/my app/50%%", quotes included.
        switch (c) {
        case '%':
            escaped += "%%";
            break;
        case '$':
            escaped += "$$";
            break;
        case '\\':
        case '"':
            escaped += '\\';
            escaped += c;
            needs_quotes = true;
            break;
        case ' ':
        case '\t':
        case '\'':
        case ';':
            escaped += c;
            needs_quotes = true;
            break;
        default:
            escaped += c;
        }
    }
    return needs_quotes ? "\"" + escaped + "\"" : escaped;
}

std::string unit_exec_line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) {
            line += ' ';
        }
        // An empty word would vanish from the line; quoted it stays an argument.
        line += word.empty() ? std::string("\"\"") : unit_exec_path(word);
    }
    return line;
}

std::string notify_service_unit_text(const std::string& description,
                                     const std::vector<std::string>& command,
                                     const std::string& unit_lines,
                                     const std::string& service_lines) {
    return "[Unit]\nDescription=" + description + "\n" + unit_lines +
           "\n[Service]\nType=notify\nExecStart=" + unit_exec_line(command) + "\n" + service_lines +
           "\n[Install]\nWantedBy=multi-user.target\n";
}

namespace {

// What neither program needs, so neither may: kernel settings, modules, logs and clock, other
// namespaces, set-uid bits, devices beyond the basic ones.
constexpr const char* kCommonHardening = "NoNewPrivileges=true\n"
                                         "PrivateTmp=true\n"
                                         "PrivateDevices=true\n"
                                         "ProtectKernelTunables=true\n"
                                         "ProtectKernelModules=true\n"
                                         "ProtectKernelLogs=true\n"
                                         "ProtectControlGroups=true\n"
                                         "ProtectClock=true\n"
                                         "ProtectHostname=true\n"
                                         "RestrictNamespaces=true\n"
                                         "RestrictRealtime=true\n"
                                         "RestrictSUIDSGID=true\n"
                                         "LockPersonality=true\n"
                                         "SystemCallArchitectures=native\n";

} // namespace

std::string agent_unit_service_lines() {
    return std::string(
               // The stop waits for every session thread; the threads end at their next check.
               "KillMode=mixed\n"
               "Restart=on-failure\n"
               "RestartSec=5\n"
               // The agent pings from its main loop every 9 s; a minute of silence is a hang.
               "WatchdogSec=60\n"
               "UMask=0027\n"
               // The data folder is the state folder; the transfer folders the configuration
               // names come writable through the drop-in that "/INSTALL" writes.
               "StateDirectory=quorvanel\n"
               "StateDirectoryMode=0750\n"
               "ProtectSystem=strict\n"
               "ProtectHome=read-only\n"
               "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n"
               // As root it reads, writes, hands over and stops what others own; nothing more.
               "CapabilityBoundingSet=CAP_CHOWN CAP_DAC_OVERRIDE CAP_DAC_READ_SEARCH CAP_FOWNER "
               "CAP_FSETID CAP_KILL\n") +
           kCommonHardening;
}

std::string monitor_unit_service_lines() {
    return std::string("Restart=on-failure\n"
                       "RestartSec=5\n"
                       "UMask=0027\n"
                       // It reads the run-control file and asks the service manager; it writes
                       // nothing.
                       "ProtectSystem=strict\n"
                       "ProtectHome=read-only\n"
                       "RestrictAddressFamilies=AF_UNIX\n"
                       // The service manager trusts root by its user id: no capability needed.
                       "CapabilityBoundingSet=\n"
                       "MemoryDenyWriteExecute=true\n"
                       "SystemCallFilter=@system-service\n"
                       "SystemCallErrorNumber=EPERM\n") +
           kCommonHardening;
}

namespace {

bool drop_in_path(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') {
        return false;
    }
    for (const char c : folder) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            return false;
        }
    }
    return true;
}

// Quoted, with specifiers and the quoting's own characters escaped, so systemd takes it as is.
std::string unit_path_value(const std::string& folder) {
    std::string value = "\"";
    for (const char c : folder) {
        if (c == '%') {
            value += "%%";
        } else {
            if (c == '"' || c == '\\') {
                value += '\\';
            }
            value += c;
        }
    }
    return value + "\"";
}

} // namespace

std::string read_write_paths_drop_in(const std::vector<std::string>& folders,
                                     std::vector<std::string>& refused) {
    std::string text = "# Written by qorvex /INSTALL from the configuration: the folders the\n"
                       "# agent writes besides its data folder. Written again by each /INSTALL.\n"
                       "[Service]\n";
    for (const std::string& folder : folders) {
        if (drop_in_path(folder)) {
            // The prefix belongs inside the quotes: systemd reads it off the unquoted word.
            text += "ReadWritePaths=" + unit_path_value("-" + folder) + "\n";
        } else {
            refused.push_back(folder);
        }
    }
    return text;
}

int run_systemctl(const std::vector<std::string>& arguments, int& start_error) {
    platform::ChildProcess child;
    start_error = platform::start_process(systemctl_words(arguments), {}, child);
    if (start_error != 0) {
        return -1;
    }
    const platform::WaitOutcome outcome =
        platform::wait_process(child, std::chrono::milliseconds(100), {}, {});
    // Death by a signal also gives -1, but with start_error at 0, which tells it apart from a
    // failed start.
    return outcome.status.signaled ? -1 : outcome.status.code;
}

std::string SystemctlAnswer::one_line() const {
    // Line breaks become blanks before trimming, so output made of nothing but line breaks also
    // counts as empty and falls back to the exit code, as in "systemctl: 3".
    const std::string line = f_TiraBrancos(f_SubstituiTudo(text, "\n", " "));
    return line.empty() ? "systemctl: " + std::to_string(code) : line;
}

SystemctlAnswer ask_systemctl(const std::vector<std::string>& arguments) {
    const platform::CapturedRun run =
        platform::run_capture(systemctl_words(arguments), kSystemctlLimit, 65536, true);
    SystemctlAnswer answer;
    // The order matters: the exit status means something only for a process that started and
    // finished. In the three failure branches ran stays false and code stays -1. A non-zero exit
    // code is still an answer, so it sets ran and leaves the judgement to succeeded().
    if (run.error != 0) {
        answer.text = f_MensagemErroSistema(run.error);
    } else if (!run.finished) {
        answer.text = f_MensagemErroSistema(ETIMEDOUT);
    } else if (run.status.signaled) {
        answer.text = "systemctl: sinal " + std::to_string(run.status.signal);
    } else {
        answer.ran = true;
        answer.code = run.status.code;
        answer.text = run.output;
    }
    return answer;
}

} // namespace qorvex
