#pragma once

// The start-up module: the first thing every program runs. It records the program's arguments,
// applies the start-up rules (activity_settings.h) once and keeps the result for the whole
// process. The data folder is not created here; each program does that itself.

#include <string>

#include "shared/activity_settings.h"

namespace qorvex {

// Runs the start-up rules on main's arguments. `default_run_control_name` is "RunSvAGT.ini" for
// the agent and "RunSrvc.ini" for the other programs. Call it first in main, before any other
// thread starts; the settings are read-only afterwards.
void start_activity_control(int argc, const char* const* argv,
                            const std::string& default_run_control_name);

// The settings of this process. Before start_activity_control they hold the initial values: this
// user's default data folder and "RunSrvc.ini" in it, collection on, instance 0.
const ActivitySettings& activity_settings();

} // namespace qorvex
