#include "agent/core/service_unit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "agent/core/agent_identity.h"
#include "platform/process.h"
#include "shared/system_info.h"

namespace qorvex::agent {
namespace {

std::string environment_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

bool write_file_replacing(const std::string& file, const std::string& text) {
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

std::string service_unit_folder() {
    return environment_or("QORVEX_UNIT_DIR", "/etc/systemd/system");
}

std::string service_unit_file() {
    return service_unit_folder() + "/" + kServiceUnitName;
}

std::string unit_exec_path(const std::string& program_path) {
    std::string escaped;
    bool needs_quotes = false;
    for (const char c : program_path) {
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

std::string service_unit_text(const std::string& program_path) {
    return std::string("[Unit]\n") + "Description=" + kDisplayName + "\n" +
           "Wants=network-online.target\n"
           "After=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           unit_exec_path(program_path) +
           "\n"
           // The stop waits for every session thread; the threads end at their next check.
           "KillMode=mixed\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

int run_systemctl(const std::vector<std::string>& arguments, int& start_error) {
    std::vector<std::string> words{environment_or("QORVEX_SYSTEMCTL", "systemctl")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    platform::ChildProcess child;
    start_error = platform::start_process(words, {}, child);
    if (start_error != 0) {
        return -1;
    }
    const platform::WaitOutcome outcome =
        platform::wait_process(child, std::chrono::milliseconds(100), {}, {});
    return outcome.status.signaled ? -1 : outcome.status.code;
}

namespace {

int systemctl_step(const std::vector<std::string>& arguments) {
    int start_error = 0;
    const int code = run_systemctl(arguments, start_error);
    if (start_error != 0) {
        std::cerr << "systemctl: " << f_MensagemErroSistema(start_error) << "\n";
    }
    return code;
}

} // namespace

int install_service(const std::string& program_path) {
    const std::string unit = service_unit_file();
    std::error_code error;
    std::filesystem::create_directories(service_unit_folder(), error);
    if (!write_file_replacing(unit, service_unit_text(program_path))) {
        std::cerr << "Erro ao gravar " << unit << "\n";
        return 1;
    }
    if (systemctl_step({"daemon-reload"}) != 0 ||
        systemctl_step({"enable", kServiceUnitName}) != 0) {
        std::cerr << "Erro ao habilitar o serviço " << kServiceName << "\n";
        return 1;
    }
    std::cout << "Serviço " << kServiceName << " instalado: " << unit << "\n";
    return 0;
}

int uninstall_service() {
    const std::string unit = service_unit_file();
    // Disabling a unit that is not enabled is not an error worth stopping for.
    systemctl_step({"disable", kServiceUnitName});
    std::error_code error;
    std::filesystem::remove(unit, error);
    if (error) {
        std::cerr << "Erro ao remover " << unit << ": " << error.message() << "\n";
        return 1;
    }
    systemctl_step({"daemon-reload"});
    std::cout << "Serviço " << kServiceName << " removido\n";
    return 0;
}

} // namespace qorvex::agent
