#include "shared/activity.h"

#include <vector>

#include "platform/program_identity.h"
#include "shared/activity_constants.h"
#include "shared/event_log.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/scrambler_keys.h"

namespace qorvex {
namespace {

ActivitySettings& process_settings() {
    static ActivitySettings settings = [] {
        ActivitySettings initial;
        initial.data_folder = current_activity_environment().default_data_folder;
        initial.run_control_file = initial.data_folder + kDefaultRunControlName;
        return initial;
    }();
    return settings;
}

// Every program that shares the data folder must scramble with the same keys, so the keys an
// installation chose travel with the data folder. A key file that is refused leaves the built-in
// keys in force; the reason goes to the system log, since nothing else is open this early.
void load_installation_scrambler_keys(const std::string& data_folder) {
    const std::string key_file = data_folder + kArqChavesEmbaralhador;
    if (!f_ArquivoExiste(key_file)) {
        return;
    }
    const std::string error = load_scrambler_keys(key_file);
    if (!error.empty()) {
        p_LogEventoWindows(f_NomeArquivo(platform::program_path()), 999, key_file + ": " + error,
                           "Chaves do embaralhador");
    }
}

} // namespace

void start_activity_control(int argc, const char* const* argv,
                            const std::string& default_run_control_name) {
    platform::record_arguments(argc, argv);
    process_settings() = resolve_activity_settings(platform::arguments(), default_run_control_name,
                                                   current_activity_environment());
    load_installation_scrambler_keys(process_settings().data_folder);
}

const ActivitySettings& activity_settings() {
    return process_settings();
}

} // namespace qorvex
