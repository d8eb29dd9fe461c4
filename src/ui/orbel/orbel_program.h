#pragma once

// The monitoring window's program: one per user and status root. "/SHOW" brings the running one
// forward and "/STOP" ends it; either way the new process ends at once.

#include <string>
#include <vector>

namespace qorvex::ui {

// The process exit code.
int f_Orbel(const std::vector<std::string>& arguments);

} // namespace qorvex::ui
