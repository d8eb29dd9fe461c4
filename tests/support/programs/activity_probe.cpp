// A small program of the suite for tests: runs the start-up module as every program does and
// prints what it decided, one "name=value" a line. Tests copy it into a temporary folder to see the
// rules that depend on where the program file lies.
#include <iostream>

#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "shared/scrambler_keys.h"

int main(int argc, char** argv) {
    qorvex::start_activity_control(argc, argv, qorvex::kDefaultRunControlName);
    const qorvex::ActivitySettings& settings = qorvex::activity_settings();
    std::cout << "data_folder=" << settings.data_folder << "\n"
              << "run_control_file=" << settings.run_control_file << "\n"
              << "instance=" << settings.instance << "\n"
              << "collect_activity=" << (settings.collect_activity ? 1 : 0) << "\n"
              << "scrambler_start=" << qorvex::scrambler_fixed_key().start << "\n";
    return 0;
}
