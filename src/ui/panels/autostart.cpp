/*
 * Builds the path of an autostart entry, tests for it, writes it and deletes it. The path from
 * autostart_entry_path is meant for the other functions; when it is empty, the entry counts as
 * absent, writing fails and removal succeeds.
 */
#include "ui/panels/autostart.h"

#include <filesystem>
#include <system_error>

#include "platform/atomic_write.h"
#include "platform/sysinfo.h"
#include "shared/desktop_entry.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::ui {

std::string autostart_entry_path(const std::string& status_root) {
    const std::string config = platform::xdg_config_home();
    if (config.empty()) {
        return {};
    }
    return config + "/autostart/Lumic_" + f_NomeSemExtensao(f_SemBarra(status_root)) + ".desktop";
}

bool autostart_entry_present(const std::string& entry) {
    return !entry.empty() && f_TamanhoArquivo(entry) > 0;
}

bool write_autostart_entry(const std::string& entry, const std::vector<std::string>& command) {
    if (entry.empty() || !f_CriaPastas(f_Pasta(entry))) {
        return false;
    }
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Lumic\n"
                             "Exec=" +
                             desktop_exec_value(command) + "\n";
    // The result is 0 on success; 0644 lets the owner write and others read.
    return platform::replace_file_contents(entry, text, 0644) == 0;
}

bool remove_autostart_entry(const std::string& entry) {
    if (entry.empty()) {
        return true;
    }
    std::error_code error;
    // A file that does not exist sets no error, so removing twice still returns true.
    std::filesystem::remove(entry, error);
    return !error;
}

} // namespace qorvex::ui
