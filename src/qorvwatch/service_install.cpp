/*
 * Installs and removes the monitor as a systemd service, in steps whose order matters.
 * install_service writes a unit file only for a service not yet known, reloads the manager and, if
 * asked, enables the unit, taking the file away again when a later step fails. remove_service goes
 * the other way: stop, confirm, disable, delete, reload. Failures of the systemctl and file steps
 * travel as text in `reason`, where an empty text means to go on and a filled one leads to exit
 * code 1.
 */
#include "qorvwatch/service_install.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "qorvwatch/watch_identity.h"
#include "shared/system_info.h"
#include "shared/systemd_unit.h"

namespace qorvex::qorvwatch {
namespace {

std::string unit_file_of(const std::string& name) {
    return systemd_unit_folder() + "/" + service_unit_name(name);
}

// Creates the file with the text; never replaces an existing one. 0 or the errno.
int create_new_file(const std::string& file, const std::string& text) {
    // Mode "x" makes the open fail with EEXIST when the name is taken, so the check and the
    // creation are one step.
    std::FILE* stream = std::fopen(file.c_str(), "wx");
    if (stream == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    int error = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
        error = errno != 0 ? errno : EIO;
    }
    // Buffered text may reach the disk only here, so a full disk can show up as a failed close. An
    // earlier write error is kept.
    if (std::fclose(stream) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    // Reached only after this call made the file, so what it removes is its own partial unit.
    if (error != 0) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return error;
}

// systemctl with the arguments; empty when it did what was asked, else what went wrong.
std::string systemctl_failure(const std::vector<std::string>& arguments) {
    const SystemctlAnswer answer = ask_systemctl(arguments);
    return answer.succeeded() ? std::string() : answer.one_line();
}

} // namespace

std::string monitor_unit_text(const std::string& program_path,
                              const std::string& run_control_file) {
    return notify_service_unit_text(kDisplayName, {program_path, "/R" + run_control_file}, "",
                                    monitor_unit_service_lines());
}

int install_service(ServiceControl& control, const std::string& name,
                    const std::string& program_path, const std::string& run_control_file,
                    bool automatic_start, std::ostream& out) {
    const std::string failed = "Nao deu para instalar servico. " + name;
    const ServiceStatus status = control.query(name);
    if (status.state == kServiceManagerUnavailable) {
        out << failed << ", OpenSCManager Falhou. " << status.error << "\n";
        return 1;
    }
    const std::string unit = service_unit_name(name);
    const std::string file = unit_file_of(name);
    // A known service in any state counts as a taken name: EEXIST skips the writing, and its unit
    // file stays untouched.
    int error = status.state == kServiceMissing ? 0 : EEXIST;
    if (error == 0) {
        std::error_code ignored;
        std::filesystem::create_directories(systemd_unit_folder(), ignored);
        error = create_new_file(file, monitor_unit_text(program_path, run_control_file));
    }
    std::string reason = error != 0 ? f_MensagemErroSistema(error) : std::string();
    if (reason.empty()) {
        // systemd has to read the new unit before it can enable it.
        reason = systemctl_failure({"daemon-reload"});
        if (reason.empty() && automatic_start) {
            reason = systemctl_failure({"enable", "--", unit});
        }
        // Entered only once the file was created above, so an older unit is not deleted. `reason`
        // keeps the first failure; the result of the second reload is dropped.
        if (!reason.empty()) {
            // Nothing half-installed stays behind for the next attempt to trip over.
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            systemctl_failure({"daemon-reload"});
        }
    }
    if (!reason.empty()) {
        out << failed << ", CreateService Falhou. " << reason << "\n";
        return 1;
    }
    out << "Instalacao " << name << " Ok.\n";
    return 0;
}

int remove_service(ServiceControl& control, const std::string& name, const ServiceWaits& waits,
                   std::ostream& out) {
    if (name.empty()) {
        out << "Faltou o nome do servico.\n";
        return 1;
    }
    const ServiceStatus status = control.query(name);
    if (status.state == kServiceManagerUnavailable) {
        out << "Gerenciamento de servicos nao disponivel (" << status.error << ").\n";
        return 1;
    }
    if (status.state == kServiceMissing) {
        out << "Service " << name << " nao disponivel (" << status.error << ").\n";
        return 1;
    }

    // A stopped service takes no stop control (the manager would refuse it).
    std::string why_not_stopped;
    if (status.state != kServiceStopped) {
        const ServiceRequest request = control.stop(name);
        if (request.accepted) {
            out << "Parando Servico " << name << "..." << std::flush;
            // Nobody sets this event, so the wait ends when the state changes or the polls run
            // out: with the default waits, 180 looks a second apart, about three minutes.
            StopEvent never;
            wait_while_pending(control, name, kServiceStopPending, waits, never,
                               [&out] { out << "." << std::flush; });
            out << "\n";
        } else {
            why_not_stopped = request.error;
        }
    }
    // This fresh query decides, not the request: a service that ended by itself after a refused
    // stop still passes.
    const int final_state = control.query(name).state;
    if (final_state != kServiceStopped) {
        if (why_not_stopped.empty()) {
            why_not_stopped = "estado " + std::to_string(final_state);
        }
        out << "Falhou a tentativa de parar o servico " << name << ". " << why_not_stopped << "\n";
        return 1;
    }
    out << "Servico " << name << " Parado Agora\n";

    const std::string unit = service_unit_name(name);
    // Disabled while the unit file still exists; if that fails the file stays, and the removal can
    // be run again.
    std::string reason = systemctl_failure({"disable", "--", unit});
    if (reason.empty()) {
        std::error_code error;
        // remove returns false without an error code when there was no file, hence ENOENT.
        if (!std::filesystem::remove(unit_file_of(name), error)) {
            reason = f_MensagemErroSistema(error ? error.value() : ENOENT);
        }
        systemctl_failure({"daemon-reload"});
    }
    if (!reason.empty()) {
        out << "Falha na desinstalacao (" << reason << ") de service " << name << ".\n";
        return 1;
    }
    out << "Desinstalacao do Servico " << name << " Ok.\n";
    return 0;
}

} // namespace qorvex::qorvwatch
