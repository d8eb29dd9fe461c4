#include "shared/activity.h"

#include <vector>

#include "platform/program_identity.h"
#include "shared/activity_constants.h"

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

} // namespace

void start_activity_control(int argc, const char* const* argv,
                            const std::string& default_run_control_name) {
    platform::record_arguments(argc, argv);
    process_settings() = resolve_activity_settings(platform::arguments(), default_run_control_name,
                                                   current_activity_environment());
}

const ActivitySettings& activity_settings() {
    return process_settings();
}

} // namespace qorvex
