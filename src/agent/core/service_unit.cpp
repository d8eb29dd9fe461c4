#include "agent/core/service_unit.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <vector>

#include "agent/core/agent_identity.h"
#include "agent/core/config/agent_config.h"
#include "agent/core/config/writable_folders.h"
#include "agent/core/logging/log_writer.h"
#include "shared/paths.h"
#include "shared/system_info.h"
#include "shared/systemd_unit.h"

namespace qorvex::agent {
namespace {

// The text goes to a temporary file in the same folder, which is then renamed over the target, so
// a reader finds either the old unit or the complete new one.
bool write_file_replacing(const std::string& file, const std::string& text) {
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing before the test brings out write errors still hidden in the buffer; a failed
        // open also shows up here. The enclosing block closes the file before the rename.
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

std::string service_unit_file() {
    return systemd_unit_folder() + "/" + kServiceUnitName;
}

std::string service_unit_text(const std::string& program_path) {
    return notify_service_unit_text(kDisplayName, {program_path},
                                    "Wants=network-online.target\n"
                                    "After=network-online.target\n",
                                    agent_unit_service_lines());
}

namespace {

// Prints the system's reason when start_error is set and hands the code back, leaving each caller
// to decide whether a failure matters.
int systemctl_step(const std::vector<std::string>& arguments) {
    int start_error = 0;
    const int code = run_systemctl(arguments, start_error);
    if (start_error != 0) {
        std::cerr << "systemctl: " << f_MensagemErroSistema(start_error) << "\n";
    }
    return code;
}

} // namespace

std::string folders_drop_in_file() {
    return service_unit_file() + ".d/" + kFoldersDropInName;
}

bool write_folders_drop_in(const std::string& data_folder) {
    AgentConfig config(data_folder);
    std::vector<std::string> refused;
    const std::string text = read_write_paths_drop_in(writable_folders(config), refused);
    for (const std::string& folder : refused) {
        std::cerr << "Pasta não liberada para gravação pelo serviço (caminho inválido): "
                  << one_line(folder) << "\n";
    }
    const std::string file = folders_drop_in_file();
    std::error_code error;
    std::filesystem::create_directories(f_Pasta(file), error);
    if (!write_file_replacing(file, text)) {
        std::cerr << "Erro ao gravar " << file << "\n";
        return false;
    }
    return true;
}

int install_service(const std::string& program_path, const std::string& data_folder) {
    const std::string unit = service_unit_file();
    std::error_code error;
    std::filesystem::create_directories(systemd_unit_folder(), error);
    if (!write_file_replacing(unit, service_unit_text(program_path))) {
        std::cerr << "Erro ao gravar " << unit << "\n";
        return 1;
    }
    if (!write_folders_drop_in(data_folder)) {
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
    std::filesystem::remove(folders_drop_in_file(), error);
    std::filesystem::remove(f_Pasta(folders_drop_in_file()), error); // only when left empty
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
